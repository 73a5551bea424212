#include "TestMain.h"
#include "support/FakeAudioDevice.h"
#include "support/Files.h"
#include "support/ScriptedDialogs.h"
#include "support/SoundFiles.h"

#include "media/SoundPlayer.h"
#include "ui/RecFile.h"

#include <QDir>
#include <QLabel>
#include <QProgressBar>
#include <QTemporaryDir>
#include <unistd.h>

namespace {

const QString ready = "Нажми и держи!";
const QString recording = "Идет запись!";
constexpr int templateFormat = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
constexpr qint64 templateFrames = 441;
constexpr qint64 takeFrames = 1000;

} // namespace

// The recorder window in a home folder of its own, with a dictionary folder
// "Звери" and the template Nado.wav, recording from a scripted device.
class RecorderTest : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeAudioDevice> audio;
    std::unique_ptr<QTemporaryDir> home;
    std::unique_ptr<ScriptedDialogs> script;
    std::unique_ptr<TRecForm> form;
    std::vector<float> templateSamples;
    std::vector<float> takeSamples;

    QString dictDir() const { return home->filePath("Звери"); }

    void writeTemplate(int format, int channels, int rate)
    {
        templateSamples = SoundFiles::sine(templateFrames, channels, 0.01, 0.3f);
        takeSamples = SoundFiles::sine(takeFrames, channels, 0.03, 0.6f);
        SoundFiles::write(home->filePath("Nado.wav"), format, channels, rate, templateSamples);
        audio->setCaptureFrames(takeSamples);
    }

    // Shows the window as the main window does, running `during` while it is up.
    void execute(const std::function<void()>& during)
    {
        script->modal["RecForm"] = [&](QDialog& window) {
            window.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&window));
            during();
        };
        form->Execute();
    }

    // Keys go where Qt sends them: to the focused control, or the window.
    QWidget* keyTarget() const
    {
        QWidget* focused = form->focusWidget();
        return focused ? focused : form.get();
    }

    void step(const QString& name)
    {
        const QPoint offButton(-30, 5);
        if (name == "left press") {
            QTest::mousePress(form->RecButton, Qt::LeftButton);
        } else if (name == "left release") {
            QTest::mouseRelease(form->RecButton, Qt::LeftButton);
        } else if (name == "left release off") {
            QTest::mouseRelease(form->RecButton, Qt::LeftButton, {}, offButton);
        } else if (name == "right press") {
            QTest::mousePress(form->RecButton, Qt::RightButton);
        } else if (name == "right release") {
            QTest::mouseRelease(form->RecButton, Qt::RightButton);
        } else if (name == "right release off") {
            QTest::mouseRelease(form->RecButton, Qt::RightButton, {}, offButton);
        } else if (name == "No") {
            QTest::mouseClick(form->NoButton, Qt::LeftButton);
        } else if (name == "Save") {
            QTest::mouseClick(form->OKButton, Qt::LeftButton);
        } else {
            // "<key> down", "<key> up", "<key> click", "<key> repeat" (a held
            // key's release and press as X11 sends them)
            const QString how = name.section(' ', -1);
            const QKeyCombination key = QKeySequence::fromString(name.section(' ', 0, -2))[0];
            QVERIFY2(key.key() != Qt::Key_unknown, qPrintable("unknown step " + name));
            if (how == "down") {
                QTest::keyPress(keyTarget(), key.key(), key.keyboardModifiers());
            } else if (how == "up") {
                QTest::keyRelease(keyTarget(), key.key(), key.keyboardModifiers());
            } else if (how == "click") {
                QTest::keyClick(keyTarget(), key.key(), key.keyboardModifiers());
            } else if (how == "repeat") {
                for (QEvent::Type type : {QEvent::KeyRelease, QEvent::KeyPress}) {
                    QKeyEvent event(type, key.key(), key.keyboardModifiers(), "a", true);
                    QApplication::sendEvent(keyTarget(), &event);
                }
            } else {
                QFAIL(qPrintable("unknown step " + name));
            }
        }
    }

    void run(const QStringList& steps)
    {
        for (const QString& name : steps)
            step(name);
    }

    QStringList enabledButtons() const
    {
        QStringList names;
        for (QPushButton* button :
             {static_cast<QPushButton*>(form->RecButton), form->OKButton, form->NoButton}) {
            if (button->isEnabled())
                names << button->objectName();
        }
        return names;
    }

    void verifyState(const QString& state)
    {
        if (state == "Ready" || state == "Recording")
            QCOMPARE(enabledButtons(), QStringList{"RecButton"});
        else
            QCOMPARE(enabledButtons(), (QStringList{"OKButton", "NoButton"}));
        QCOMPARE(form->RecButton->text(), state == "Recording" ? recording : ready);
        QCOMPARE(audio->capturing(), state == "Recording");
    }

    QString focused() const
    {
        QWidget* widget = form->focusWidget();
        return widget ? widget->objectName() : QString();
    }

    const FakeAudioDevice::Playback& lastPlayback() const { return audio->playbacks().back(); }

    void verifyTemplateAndTakeFromStart()
    {
        QCOMPARE(lastPlayback().from, 0);
        QCOMPARE(lastPlayback().sound->frames(), templateFrames + takeFrames);
    }

private slots:
    void init()
    {
        audio = std::make_unique<FakeAudioDevice>();
        home = std::make_unique<QTemporaryDir>();
        QVERIFY(QDir(home->path()).mkdir("Звери"));
        writeTemplate(templateFormat, 1, 22050);
        script = std::make_unique<ScriptedDialogs>();
        form = std::make_unique<TRecForm>(*audio, *script);
        form->HomeDir = home->path();
        form->DictDir = dictDir();
        form->TargetName = "кошка.wav";
    }
    void cleanup()
    {
        form.reset();
        script.reset();
        home.reset();
        audio.reset();
    }

    void window()
    {
        bool playedBeforeShowing = false;
        execute([&] {
            QCOMPARE(form->pos(), QPoint(306, 275));
            QCOMPARE(form->height(), 105);
            QVERIFY(form->width() >= 308);
            QVERIFY(form->windowFlags().testFlag(Qt::FramelessWindowHint));
            QCOMPARE(form->windowTitle(), "Запись");
            QCOMPARE(form->Label1->text(), "Удерживая кнопку произнеси создаваемый термин.");
            QCOMPARE(form->Label1->pos(), QPoint(18, 8));
            QCOMPARE(form->RecButton->geometry(), QRect(52, 32, 185, 25));
            QCOMPARE(form->OKButton->pos(), QPoint(52, 64));
            QCOMPARE(form->NoButton->pos(), QPoint(156, 64));
            // Every text fits, whatever the system font.
            for (QWidget* control :
                 std::initializer_list<QWidget*>{form->Label1, form->OKButton, form->NoButton}) {
                QVERIFY(control->width() >= control->sizeHint().width());
                QVERIFY(form->rect().contains(control->geometry()));
            }
            QVERIFY(form->OKButton->geometry().right() < form->NoButton->x());
            QCOMPARE(form->OKButton->text(), "Сохранить");
            QCOMPARE(form->NoButton->text(), "Не сохранять");
            verifyState("Ready");
            QCOMPARE(focused(), "RecButton");
            playedBeforeShowing = audio->playCount() == 1 && audio->playbackFinished();
            form->close();
        });
        QVERIFY(playedBeforeShowing);
        QCOMPARE(audio->playbacks()[0].sound->frames(), templateFrames);
        QCOMPARE(audio->playbacks()[0].from, 0);
        QVERIFY(script->texts("error").isEmpty());
    }

    void states_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("focus");

        const QStringList take{"left press", "left release"};
        QTest::addRow("ready, press") << QStringList{"left press"} << "Recording"
                                      << "RecButton";
        QTest::addRow("recording, release") << take << "Recorded"
                                            << "";
        QTest::addRow("recording, release off the button")
            << QStringList{"left press", "left release off"} << "Recorded"
            << "";
        QTest::addRow("recording, key release") << QStringList{"A down", "A up"} << "Recorded"
                                                << "OKButton";
        QTest::addRow("recording by mouse, key release")
            << QStringList{"right press", "right release off", "A up"} << "Recorded"
            << "OKButton";
        QTest::addRow("ready, key release") << QStringList{"Return up"} << "Ready"
                                            << "RecButton";
        QTest::addRow("recording, held key repeats")
            << QStringList{"A down", "A repeat", "A repeat"} << "Recording"
            << "RecButton";
        QTest::addRow("recorded, don't save") << take + QStringList{"No"} << "Ready"
                                              << "";
        QTest::addRow("recorded, don't save, Tab")
            << take + QStringList{"No", "Tab click"} << "Ready"
            << "RecButton";
        QTest::addRow("recorded, don't save, Esc")
            << take + QStringList{"No", "Esc click"} << "Ready"
            << "";
        QTest::addRow("recorded, don't save, again")
            << take + QStringList{"No"} + take << "Recorded"
            << "";
        QTest::addRow("right press released off the button")
            << QStringList{"right press", "right release off"} << "Recording"
            << "RecButton";
        QTest::addRow("right press released off, then on")
            << QStringList{"right press", "right release off", "right press", "right release"}
            << "Recorded"
            << "";
        for (const char* key : {"Tab", "Backtab", "Left", "Right", "Up", "Down", "Return", "Enter"})
            QTest::addRow("ready, %s", key) << QStringList{QString(key) + " click"} << "Ready"
                                            << "RecButton";
        for (const char* key : {"Esc", "Space", "Alt+X", "Shift", "F2", "0"})
            QTest::addRow("ready, %s down", key)
                << QStringList{QString(key) + " down"} << "Recording"
                << "RecButton";
        QTest::addRow("ready, Esc click") << QStringList{"Esc click"} << "Recorded"
                                          << "OKButton";
    }
    void states()
    {
        QFETCH(QStringList, steps);
        QFETCH(QString, state);
        QFETCH(QString, focus);
        execute([&] {
            run(steps);
            QVERIFY(form->isVisible());
            verifyState(state);
            QCOMPARE(focused(), focus);
        });
        QVERIFY(script->texts("error").isEmpty());
    }

    void keyHeldLooksPressed()
    {
        execute([&] {
            run({"A down"});
            QVERIFY(form->RecButton->isDown());
            run({"A repeat"});
            QVERIFY(form->RecButton->isDown());
        });
    }

    void microphoneReadyBeforeThePress_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<bool>("open");
        QTest::addColumn<int>("opens");
        const QStringList take{"left press", "left release"};
        QTest::addRow("shown") << QStringList{} << true << 1;
        QTest::addRow("press") << QStringList{"left press"} << true << 1;
        QTest::addRow("key press") << QStringList{"A down", "A repeat"} << true << 1;
        QTest::addRow("release") << take << false << 1;
        QTest::addRow("don't save") << take + QStringList{"No"} << true << 2;
        QTest::addRow("don't save, press") << take + QStringList{"No", "left press"} << true << 2;
    }
    void microphoneReadyBeforeThePress()
    {
        QFETCH(QStringList, steps);
        QFETCH(bool, open);
        QFETCH(int, opens);
        writeTemplate(SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 44100);
        execute([&] {
            run(steps);
            QCOMPARE(audio->captureOpen(), open);
            QCOMPARE(audio->captureOpens(), opens);
            QCOMPARE(audio->captureRate(), 44100);
            QCOMPARE(audio->captureChannels(), 2);
            form->close();
        });
        // Whichever way the window goes, the microphone goes off with it.
        QVERIFY(!audio->captureOpen());
        execute([&] { run({"left press", "left release", "Save"}); });
        QVERIFY(!audio->captureOpen());
    }

    void releasePlaysTemplateAndTake_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addRow("mouse") << QStringList{"left press", "left release"};
        QTest::addRow("key") << QStringList{"A down", "A up"};
    }
    void releasePlaysTemplateAndTake()
    {
        QFETCH(QStringList, steps);
        execute([&] {
            run(steps);
            verifyTemplateAndTakeFromStart();
            QVERIFY(!audio->playbackFinished());
            QCOMPARE(form->MP->fileName(), dictDir() + "/кошка.wav");
        });
        // Nothing was saved before "Сохранить".
        QVERIFY(QDir(dictDir()).isEmpty());
    }

    void dontSaveReplaysTemplate()
    {
        execute([&] {
            run({"left press", "left release", "No"});
            QCOMPARE(lastPlayback().sound->frames(), templateFrames);
            QCOMPARE(lastPlayback().from, 0);
            QVERIFY(audio->playbackFinished());
            run({"left press", "left release"});
            verifyTemplateAndTakeFromStart();
        });
        QCOMPARE(audio->captureCount(), 2);
    }

    void saveWritesTemplateAndTake_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("channels");
        QTest::addColumn<int>("rate");
        QTest::addRow("16-bit mono") << templateFormat << 1 << 22050;
        QTest::addRow("float stereo") << (SF_FORMAT_WAV | SF_FORMAT_FLOAT) << 2 << 44100;
    }
    void saveWritesTemplateAndTake()
    {
        QFETCH(int, format);
        QFETCH(int, channels);
        QFETCH(int, rate);
        writeTemplate(format, channels, rate);
        execute([&] { run({"left press", "left release", "Save"}); });
        QVERIFY(!form->isVisible());

        const SoundFiles::Contents saved = SoundFiles::read(dictDir() + "/кошка.wav");
        QCOMPARE(saved.info.format, format);
        QCOMPARE(saved.info.channels, channels);
        QCOMPARE(saved.info.samplerate, rate);
        QCOMPARE(saved.info.frames, templateFrames + takeFrames);
        const auto split = saved.samples.begin() + templateFrames * channels;
        QVERIFY(SoundFiles::largestDifference({saved.samples.begin(), split}, templateSamples) <
                1e-3f);
        QVERIFY(SoundFiles::largestDifference({split, saved.samples.end()}, takeSamples) < 1e-3f);
        QVERIFY(script->texts("error").isEmpty());
    }

    void saveByKeyboard()
    {
        // After a key release "Сохранить" has the focus: Enter or Space saves.
        for (const char* key : {"Return", "Space"}) {
            QFile::remove(dictDir() + "/кошка.wav");
            execute([&] { run({"A down", "A up", QString(key) + " click"}); });
            QVERIFY2(QFileInfo::exists(dictDir() + "/кошка.wav"), key);
        }
    }

    void saveReplacesExistingSound()
    {
        SoundFiles::write(dictDir() + "/кошка.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 8000,
                          SoundFiles::sine(5000, 2, 0.2, 0.9f));
        execute([&] { run({"left press", "left release", "Save"}); });
        const SoundFiles::Contents saved = SoundFiles::read(dictDir() + "/кошка.wav");
        QCOMPARE(saved.info.format, templateFormat);
        QCOMPARE(saved.info.channels, 1);
        QCOMPARE(saved.info.frames, templateFrames + takeFrames);
    }

    void saveThenNextShowingIsReady()
    {
        execute([&] { run({"left press", "left release", "Save"}); });
        form->TargetName = "собака.wav";
        execute([&] {
            verifyState("Ready");
            QCOMPARE(focused(), "RecButton");
            QCOMPARE(lastPlayback().sound->frames(), templateFrames);
            run({"left press", "left release", "Save"});
        });
        QCOMPARE(QDir(dictDir()).entryList(QDir::Files), (QStringList{"кошка.wav", "собака.wav"}));
        QCOMPARE(audio->playCount(), 2 + 2 + 2);
    }

    void closeRequestKeepsState_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("state");
        QTest::addRow("recorded") << QStringList{"left press", "left release"} << "Recorded";
        // Alt+F4 starts a take, then the window manager closes the window: the
        // take ends with it.
        QTest::addRow("recording by key") << QStringList{"Alt+F4 down"} << "Ready";
        QTest::addRow("recording by mouse") << QStringList{"left press"} << "Ready";
    }
    void closeRequestKeepsState()
    {
        QFETCH(QStringList, steps);
        QFETCH(QString, state);
        execute([&] {
            run(steps);
            form->close();
            QVERIFY(!form->isVisible());
        });
        QVERIFY(!audio->capturing());
        QVERIFY(!form->RecButton->isDown());
        QVERIFY(form->LevelMeter->isHidden());
        QVERIFY(QDir(dictDir()).isEmpty());
        execute([&] {
            verifyState(state);
            if (state == "Ready")
                run({"left press", "left release"});
            run({"Save"});
        });
        // The second showing began with the template alone again.
        QCOMPARE(SoundFiles::read(dictDir() + "/кошка.wav").info.frames,
                 state == "Ready" ? templateFrames + takeFrames : templateFrames);
    }

    void nonPlainTargetSavesNothing_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addRow("slash") << "a/b.wav";
        QTest::addRow("dot") << ".";
        QTest::addRow("dot dot") << "..";
        QTest::addRow("empty") << "";
    }
    void nonPlainTargetSavesNothing()
    {
        QFETCH(QString, target);
        // A folder "a" would take "a/b.wav" if the name were used as a path.
        QVERIFY(QDir(dictDir()).mkdir("a"));
        form->TargetName = target;
        execute([&] { run({"left press", "left release", "Save"}); });
        QVERIFY(!form->isVisible());
        QVERIFY(QDir(dictDir() + "/a").isEmpty());
        QCOMPARE(QDir(dictDir()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList{"a"});
        QCOMPARE(QDir(home->path()).entryList(QDir::Files), QStringList{"Nado.wav"});
        QVERIFY(script->texts("error").isEmpty());
        execute([&] { verifyState("Ready"); });
    }

    void failedSaveIsReportedAndCloses_data()
    {
        QTest::addColumn<QString>("where");
        QTest::addRow("missing folder") << "missing";
        QTest::addRow("not a folder") << "file";
        QTest::addRow("read-only folder") << "read-only";
    }
    void failedSaveIsReportedAndCloses()
    {
        QFETCH(QString, where);
        if (where == "missing") {
            form->DictDir = home->filePath("Нет");
        } else if (where == "file") {
            form->DictDir = home->filePath("Nado.wav");
        } else {
            RUN_AS_NOBODY_WHEN_ROOT(); // root writes into read-only folders
            QVERIFY(QFile::setPermissions(dictDir(), QFile::ReadOwner | QFile::ExeOwner));
        }
        execute([&] { run({"left press", "left release", "Save"}); });
        QFile::setPermissions(dictDir(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

        QVERIFY(!form->isVisible());
        const QStringList errors = script->texts("error");
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors[0].startsWith("Cannot save sound file " + form->DictDir + "/кошка.wav: "),
                 qPrintable(errors[0]));
        execute([&] { verifyState("Ready"); });
    }

    void refusedRecordingKeepsTemplateAlone()
    {
        audio->setCaptureFrames({});
        execute([&] {
            run({"left press", "left release"});
            verifyState("Recorded");
            QVERIFY(form->SilenceLabel->isVisible());
            QCOMPARE(lastPlayback().sound->frames(), templateFrames);
            run({"Save"});
        });
        QCOMPARE(SoundFiles::read(dictDir() + "/кошка.wav").info.frames, templateFrames);
        QVERIFY(script->texts("error").isEmpty());
    }

    void takeFromSilentMicrophoneIsReported_data()
    {
        QTest::addColumn<QString>("microphone");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<bool>("reported");
        const QStringList mouse{"left press", "left release"};
        QTest::addRow("no samples") << "none" << mouse << true;
        QTest::addRow("no samples, key") << "none" << QStringList{"A down", "A up"} << true;
        QTest::addRow("digital silence") << "zeros" << mouse << true;
        QTest::addRow("quiet room") << "quiet" << mouse << false;
        QTest::addRow("speech") << "speech" << mouse << false;
    }
    void takeFromSilentMicrophoneIsReported()
    {
        QFETCH(QString, microphone);
        QFETCH(QStringList, steps);
        QFETCH(bool, reported);
        const QStringList mouse{"left press", "left release"};
        if (microphone == "none")
            audio->setCaptureFrames({});
        else if (microphone == "zeros")
            audio->setCaptureFrames(std::vector<float>(takeFrames, 0.0f));
        else if (microphone == "quiet")
            audio->setCaptureFrames(SoundFiles::sine(takeFrames, 1, 0.03, 1e-4f));
        QLabel* message = form->SilenceLabel;
        execute([&] {
            QVERIFY(!message->isVisible());
            run(steps);
            QCOMPARE(message->isVisible(), reported);
            QCOMPARE(message->text(), "Микрофон ничего не записал! Проверь его.");
            // Under the buttons, whole, in the window.
            QVERIFY(message->geometry().top() > form->NoButton->geometry().bottom());
            QVERIFY(message->width() >= message->sizeHint().width());
            QVERIFY(form->rect().contains(message->geometry()));
            // The window goes on as after any take.
            verifyState("Recorded");
            // The next take starts without it.
            run({"No"});
            QVERIFY(!message->isVisible());
            run(mouse);
            QCOMPARE(message->isVisible(), reported);
            run({"No", "left press"});
            QVERIFY(!message->isVisible());
            run({"left release", "Save"});
        });
        QVERIFY(QFileInfo::exists(dictDir() + "/кошка.wav"));
        QVERIFY(script->texts("error").isEmpty());
    }

    void levelMeterShowsTheMicrophone_data()
    {
        QTest::addColumn<float>("amplitude");
        QTest::addColumn<int>("lowest");
        QTest::addColumn<int>("highest");
        // 60 dB over the bar: -4.4 dB, -40 dB, digital silence.
        QTest::addRow("speech") << 0.6f << 90 << 95;
        QTest::addRow("quiet room") << 0.01f << 31 << 35;
        QTest::addRow("digital silence") << 0.0f << 0 << 0;
    }
    void levelMeterShowsTheMicrophone()
    {
        QFETCH(float, amplitude);
        QFETCH(int, lowest);
        QFETCH(int, highest);
        audio->setCaptureFrames(SoundFiles::sine(takeFrames, 1, 0.03, amplitude));
        QProgressBar* meter = form->LevelMeter;
        execute([&] {
            QVERIFY(!meter->isVisible());
            run({"A down"});
            QVERIFY(meter->isVisible());
            form->ShowLevel();
            const int first = meter->value();
            QVERIFY2(first >= lowest && first <= highest, qPrintable(QString::number(first)));
            // Nothing more was heard: the bar falls back a little at a time.
            form->ShowLevel();
            QCOMPARE(meter->value(), std::max(0, first - 5));
            // A slim bar under the record button, in the margin below the
            // other buttons.
            QCOMPARE(meter->x(), form->RecButton->x());
            QCOMPARE(meter->width(), form->RecButton->width());
            QVERIFY(meter->height() <= 8);
            QVERIFY(meter->geometry().top() > form->NoButton->geometry().bottom());
            QVERIFY(form->rect().contains(meter->geometry()));
            run({"A up"});
            QVERIFY(!meter->isVisible());
            verifyState("Recorded");
        });
    }

    void missingTemplate()
    {
        QVERIFY(QFile::remove(home->filePath("Nado.wav")));
        execute([&] {
            QCOMPARE(script->calls.size(), 2u); // the error, then the window
            QVERIFY(!audio->captureOpen());
            run({"left press"});
            QCOMPARE(form->RecButton->text(), recording);
            run({"left release"});
            QCOMPARE(form->RecButton->text(), recording);
            QCOMPARE(enabledButtons(), QStringList{"RecButton"});
            QVERIFY(form->isVisible());
            run({"Esc down"});
            QVERIFY(!form->isVisible());
        });
        const QStringList errors = script->texts("error");
        QCOMPARE(errors.size(), 3);
        QVERIFY2(errors[0].startsWith("Cannot open sound file Nado.wav"), qPrintable(errors[0]));
        QCOMPARE(errors[1], "No MCI device open.");
        QCOMPARE(errors[2], "No MCI device open.");
        QCOMPARE(script->calls[0].kind, "error");
        QCOMPARE(script->calls[1].kind, "modal");
        QVERIFY(QDir(dictDir()).isEmpty());
    }

    void templateLostBeforeDontSave()
    {
        execute([&] {
            run({"left press", "left release"});
            QVERIFY(QFile::remove(home->filePath("Nado.wav")));
            run({"No"});
            verifyState("Recorded");
            QCOMPARE(script->texts("error").size(), 1);
            run({"Save"});
            QVERIFY(!form->isVisible());
        });
        const QStringList errors = script->texts("error");
        QCOMPARE(errors.size(), 2);
        QVERIFY2(errors[0].startsWith("Cannot open sound file Nado.wav"), qPrintable(errors[0]));
        QCOMPARE(errors[1], "No MCI device open.");
        QVERIFY(QDir(dictDir()).isEmpty());
    }

    void escLeavesWithoutTemplateFromOtherButtons()
    {
        execute([&] {
            run({"left press", "left release"});
            QVERIFY(QFile::remove(home->filePath("Nado.wav")));
            run({"No"});
            QCOMPARE(focused(), "NoButton");
            run({"Esc click"});
            QVERIFY(!form->isVisible());
        });
        QVERIFY(QDir(dictDir()).isEmpty());
    }
};

ORFELIK_TEST_MAIN(RecorderTest)
#include "test_recorder.moc"
