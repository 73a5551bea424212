#include "TestMain.h"
#include "support/FakeAudioDevice.h"
#include "support/Files.h"
#include "support/ScriptedDialogs.h"
#include "support/SoundFiles.h"

#include "media/SoundPlayer.h"
#include "ui/RecFile.h"

#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QTemporaryDir>
#include <unistd.h>

namespace {

// These two must match the record button's text exactly; verifyState compares them to tell a
// running take from the other states.
const QString ready = "Нажми и держи!";
const QString recording = "Идет запись!";
constexpr int templateFormat = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
// 441 frames at 22050 Hz last 20 ms. The take has a different length, so a frame count tells what
// a sound holds: 441 is the template alone, 1441 the template with one take, 2441 would be two
// takes in a row.
constexpr qint64 templateFrames = 441;
constexpr qint64 takeFrames = 1000;

// A key as the user reads it: "Esc", "Alt+X".
QString keyName(QKeyCombination key)
{
    // Used for row names and failure messages, so that a failing key can be recognised in the
    // output.
    return QKeySequence(key).toString();
}

} // namespace

// What a test does to the recorder window, as a user would: the mouse on the
// record button, a click on "Сохранить" or "Не сохранять", or a key on the
// focused control.
struct Step {
    // Press and release are separate kinds so that a test can stop in the middle of a take;
    // KeyClick does both at once.
    enum class Kind {
        MousePress,
        MouseRelease,
        MouseReleaseOff,
        KeyDown,
        KeyUp,
        KeyClick,
        KeyRepeat,
        Save,
        DontSave
    };
    // The factories below fill these fields by position, so their order must stay kind, button,
    // key. A mouse step leaves the key empty, a key step leaves the button at NoButton, and act()
    // reads just the fields its kind needs.
    Kind kind{};
    Qt::MouseButton button = Qt::NoButton;
    QKeyCombination key{};

    static Step mousePress(Qt::MouseButton button = Qt::LeftButton)
    {
        return {Kind::MousePress, button};
    }
    static Step mouseRelease(Qt::MouseButton button = Qt::LeftButton)
    {
        return {Kind::MouseRelease, button};
    }
    // Released with the pointer moved off the button.
    static Step mouseReleaseOff(Qt::MouseButton button = Qt::LeftButton)
    {
        return {Kind::MouseReleaseOff, button};
    }
    static Step keyDown(QKeyCombination key) { return {Kind::KeyDown, Qt::NoButton, key}; }
    static Step keyUp(QKeyCombination key) { return {Kind::KeyUp, Qt::NoButton, key}; }
    static Step keyClick(QKeyCombination key) { return {Kind::KeyClick, Qt::NoButton, key}; }
    // A held key's release and press, as X11 sends them while it repeats.
    static Step keyRepeat(QKeyCombination key) { return {Kind::KeyRepeat, Qt::NoButton, key}; }
    static Step save() { return {Kind::Save}; }
    static Step dontSave() { return {Kind::DontSave}; }
};
using Steps = QList<Step>;
// QtTest keeps column values as meta-types, so both types must be known to it before a _data slot
// can use them in addColumn. The macro has to stand outside namespaces.
Q_DECLARE_METATYPE(Steps)
Q_DECLARE_METATYPE(std::vector<float>)

// The recorder window in a home folder of its own, with a dictionary folder
// "Звери" and the template Nado.wav, recording from a scripted device.
class RecorderTest : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeAudioDevice> audio;
    // A temporary folder, deleted with its contents when the pointer is reset in cleanup().
    std::unique_ptr<QTemporaryDir> home;
    std::unique_ptr<ScriptedDialogs> script;
    // Built from references to the device and the script, so both must exist before it and outlive
    // it.
    std::unique_ptr<TRecForm> form;
    // What writeTemplate() generated last, with the channels interleaved;
    // saveWritesTemplateAndTake compares the saved file with these two.
    std::vector<float> templateSamples;
    std::vector<float> takeSamples;

    QString dictDir() const { return home->filePath("Звери"); }

    // Replaces Nado.wav and the device's capture together, with the same channel count, so that
    // the take fits the template. Needs audio and home to exist. A test that wants another take
    // calls setCaptureFrames() afterwards, since this call overwrites it.
    void writeTemplate(int format, int channels, int rate)
    {
        // Template and take differ in amplitude as well as length, 0.3 against 0.6, so a swapped
        // order or a doubled template would show when samples are compared.
        templateSamples = SoundFiles::sine(templateFrames, channels, 0.01, 0.3f);
        takeSamples = SoundFiles::sine(takeFrames, channels, 0.03, 0.6f);
        SoundFiles::write(home->filePath("Nado.wav"), format, channels, rate, templateSamples);
        audio->setCaptureFrames(takeSamples);
    }

    // Shows the window as the main window does, running `during` while it is up.
    void execute(const std::function<void()>& during)
    {
        // The script runs this hook when the window named "RecForm" is shown. It refers to
        // `during` by reference and so serves this call alone; the next execute() installs its
        // own.
        script->modal["RecForm"] = [&](QDialog& window) {
            window.activateWindow();
            // A failed check here leaves just the lambda: `during` is skipped, yet the test goes
            // on after execute(). The same holds for checks inside `during`, where the steps after
            // a failed one do not run.
            QVERIFY(QTest::qWaitForWindowActive(&window));
            during();
        };
        form->Execute();
    }

    // Keys go where Qt sends them: to the focused control, or the window.
    QWidget* keyTarget() const
    {
        // After a mouse release no control has the focus, and the key then goes to the window
        // itself. The target is looked up for each event, because handling one may move the focus.
        QWidget* focused = form->focusWidget();
        return focused ? focused : form.get();
    }

    // Runs one step the way a user would.
    void act(const Step& step)
    {
        // In the button's own coordinates, so a negative x lies to the left of its edge.
        const QPoint offButton(-30, 5);
        const Qt::Key key = step.key.key();
        const Qt::KeyboardModifiers modifiers = step.key.keyboardModifiers();
        switch (step.kind) {
        case Step::Kind::MousePress:
            QTest::mousePress(form->RecButton, step.button);
            break;
        case Step::Kind::MouseRelease:
            QTest::mouseRelease(form->RecButton, step.button);
            break;
        case Step::Kind::MouseReleaseOff:
            // The empty braces mean no keyboard modifiers; the point has to be the fourth
            // argument.
            QTest::mouseRelease(form->RecButton, step.button, {}, offButton);
            break;
        case Step::Kind::KeyDown:
            QTest::keyPress(keyTarget(), key, modifiers);
            break;
        case Step::Kind::KeyUp:
            QTest::keyRelease(keyTarget(), key, modifiers);
            break;
        case Step::Kind::KeyClick:
            // Press and release both go to the control that had the focus before the press. With
            // KeyDown followed by KeyUp the target is looked up twice and may differ.
            QTest::keyClick(keyTarget(), key, modifiers);
            break;
        case Step::Kind::KeyRepeat:
            // Release comes before press, and the last constructor argument marks both as
            // auto-repeat. That flag is what sets them apart from the user letting go: the "held
            // key repeats" row expects the take to go on after two such pairs.
            for (QEvent::Type type : {QEvent::KeyRelease, QEvent::KeyPress}) {
                QKeyEvent event(type, key, modifiers, "a", true);
                QApplication::sendEvent(keyTarget(), &event);
            }
            break;
        case Step::Kind::Save:
            // A simulated click passes through normal event handling, so a disabled button does
            // not react to it, as for a user.
            QTest::mouseClick(form->OKButton, Qt::LeftButton);
            break;
        case Step::Kind::DontSave:
            QTest::mouseClick(form->NoButton, Qt::LeftButton);
            break;
        }
    }

    // Runs the steps in order with no checks between them; a test that cares about a state in the
    // middle splits its list.
    void run(const Steps& steps)
    {
        for (const Step& step : steps)
            act(step);
    }

    QStringList enabledButtons() const
    {
        QStringList names;
        // The cast gives the braced list a single element type, as RecButton is declared with a
        // class of its own. The order here is the order of names that verifyState expects.
        for (QPushButton* button :
             {static_cast<QPushButton*>(form->RecButton), form->OKButton, form->NoButton}) {
            if (button->isEnabled())
                names << button->objectName();
        }
        return names;
    }

    // Checks the buttons, the record button's text and the device together, so the three cannot
    // drift apart unnoticed. The words for the states belong to these tests. A failed check
    // returns from this helper, not from its caller.
    void verifyState(const QString& state)
    {
        if (state == "Ready" || state == "Recording")
            QCOMPARE(enabledButtons(), QStringList{"RecButton"});
        else
            QCOMPARE(enabledButtons(), (QStringList{"OKButton", "NoButton"}));
        // A finished take shows the "ready" text too, so the text alone does not tell Ready from
        // Recorded; the enabled buttons do.
        QCOMPARE(form->RecButton->text(), state == "Recording" ? recording : ready);
        QCOMPARE(audio->capturing(), state == "Recording");
    }

    QString focused() const
    {
        // An empty name stands for "no control has the focus", which the tables write as "".
        QWidget* widget = form->focusWidget();
        return widget ? widget->objectName() : QString();
    }

    // Needs at least one playback. The template played at showing provides it once the window is
    // up.
    const FakeAudioDevice::Playback& lastPlayback() const { return audio->playbacks().back(); }

    void verifyTemplateAndTakeFromStart()
    {
        // The whole sound is played from its beginning, template first: 441 + 1000 = 1441 frames.
        QCOMPARE(lastPlayback().from, 0);
        QCOMPARE(lastPlayback().sound->frames(), templateFrames + takeFrames);
    }

private slots:
    // QtTest calls this before each test function and again for each data row, so rows share no
    // files, device or window.
    void init()
    {
        audio = std::make_unique<FakeAudioDevice>();
        home = std::make_unique<QTemporaryDir>();
        QVERIFY(QDir(home->path()).mkdir("Звери"));
        // Comes after the device and the home folder, since it writes into one and sets the
        // capture of the other. Tests that need another format call it again before execute().
        writeTemplate(templateFormat, 1, 22050);
        script = std::make_unique<ScriptedDialogs>();
        form = std::make_unique<TRecForm>(*audio, *script);
        // HomeDir is where Nado.wav is looked for, DictDir is where the take is saved, under
        // TargetName. Tests may change them after construction, up to the next showing.
        form->HomeDir = home->path();
        form->DictDir = dictDir();
        form->TargetName = "кошка.wav";
    }
    // The window goes first because it was built on the device and the script.
    void cleanup()
    {
        form.reset();
        script.reset();
        home.reset();
        audio.reset();
    }

    void window()
    {
        // Noted while the window is up and checked after execute(), where a failure ends the test
        // itself.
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
                // A control narrower than its size hint would cut its text.
                QVERIFY(control->width() >= control->sizeHint().width());
                QVERIFY(form->rect().contains(control->geometry()));
            }
            QVERIFY(form->OKButton->geometry().right() < form->NoButton->x());
            // As wide as its first line needs in the system font: no message
            // under the buttons is longer.
            QVERIFY(form->HintLabel->width() <= form->Label1->width());
            QVERIFY(form->SilenceLabel->width() <= form->Label1->width());
            // QRect::right() is left + width - 1, hence the + 1; 18 is the label's left margin
            // repeated on the right. A label ending at pixel 289 gives 289 + 1 + 18 = 308, the
            // minimum, and a wider one stretches the window.
            QVERIFY(form->width() <= std::max(308, form->Label1->geometry().right() + 1 + 18));
            QCOMPARE(form->OKButton->text(), "Сохранить");
            QCOMPARE(form->NoButton->text(), "Не сохранять");
            verifyState("Ready");
            QCOMPARE(focused(), "RecButton");
            // One playback, already finished, means the template was heard before the user could
            // press the button.
            playedBeforeShowing = audio->playCount() == 1 && audio->playbackFinished();
            form->close();
        });
        QVERIFY(playedBeforeShowing);
        QCOMPARE(audio->playbacks()[0].sound->frames(), templateFrames);
        QCOMPARE(audio->playbacks()[0].from, 0);
        QVERIFY(script->texts("error").isEmpty());
    }

    // Each row gives the steps, the state they lead to and the name of the focused control. Rows
    // are chosen in pairs that differ in one thing, such as mouse against key or on against off
    // the button, so a change in one input path shows up by itself.
    void states_data()
    {
        QTest::addColumn<Steps>("steps");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("focus");

        const Steps take{Step::mousePress(), Step::mouseRelease()};
        QTest::addRow("ready, press") << Steps{Step::mousePress()} << "Recording"
                                      << "RecButton";
        // A release by mouse leaves nothing focused, while a release by key (below) puts the focus
        // on "Сохранить", so that the keyboard can finish the job.
        QTest::addRow("recording, release") << take << "Recorded"
                                            << "";
        QTest::addRow("recording, release off the button")
            << Steps{Step::mousePress(), Step::mouseReleaseOff()} << "Recorded"
            << "";
        QTest::addRow("recording, key release")
            << Steps{Step::keyDown(Qt::Key_A), Step::keyUp(Qt::Key_A)} << "Recorded"
            << "OKButton";
        // The right button let go off the record button leaves the take running, and a key release
        // then ends it, even though no key had been pressed. The focus goes where a key release
        // puts it.
        QTest::addRow("recording by mouse, key release")
            << Steps{Step::mousePress(Qt::RightButton), Step::mouseReleaseOff(Qt::RightButton),
                     Step::keyUp(Qt::Key_A)}
            << "Recorded"
            << "OKButton";
        // A release with no take running must change nothing; it can arrive from a key that was
        // pressed before the window appeared.
        QTest::addRow("ready, key release") << Steps{Step::keyUp(Qt::Key_Return)} << "Ready"
                                            << "RecButton";
        QTest::addRow("recording, held key repeats")
            << Steps{Step::keyDown(Qt::Key_A), Step::keyRepeat(Qt::Key_A),
                     Step::keyRepeat(Qt::Key_A)}
            << "Recording"
            << "RecButton";
        QTest::addRow("recorded, don't save") << take + Steps{Step::dontSave()} << "Ready"
                                              << "";
        // Tab with nothing focused just brings the focus to the record button and starts no take.
        QTest::addRow("recorded, don't save, Tab")
            << take + Steps{Step::dontSave(), Step::keyClick(Qt::Key_Tab)} << "Ready"
            << "RecButton";
        // With no control focused, Esc reaches the window itself: it neither closes it nor starts
        // a take. With the record button focused the same key records, as "ready, Esc click"
        // shows.
        QTest::addRow("recorded, don't save, Esc")
            << take + Steps{Step::dontSave(), Step::keyClick(Qt::Key_Escape)} << "Ready"
            << "";
        QTest::addRow("recorded, don't save, again")
            << take + Steps{Step::dontSave()} + take << "Recorded"
            << "";
        // Unlike the left button, the right one released off the record button does not end the
        // take.
        QTest::addRow("right press released off the button")
            << Steps{Step::mousePress(Qt::RightButton), Step::mouseReleaseOff(Qt::RightButton)}
            << "Recording"
            << "RecButton";
        // The second press does not start a new take; its release on the button ends the one that
        // was still running.
        QTest::addRow("right press released off, then on")
            << Steps{Step::mousePress(Qt::RightButton), Step::mouseReleaseOff(Qt::RightButton),
                     Step::mousePress(Qt::RightButton), Step::mouseRelease(Qt::RightButton)}
            << "Recorded"
            << "";
        // Navigation keys and Enter do not record. The focus stays on the record button, the one
        // control enabled in this state.
        for (Qt::Key key : {Qt::Key_Tab, Qt::Key_Backtab, Qt::Key_Left, Qt::Key_Right, Qt::Key_Up,
                            Qt::Key_Down, Qt::Key_Return, Qt::Key_Enter})
            QTest::addRow("ready, %s", qPrintable(keyName(key)))
                << Steps{Step::keyClick(key)} << "Ready"
                << "RecButton";
        // Other keys do start a take when pressed, a lone Shift and Esc among them. The list type
        // is spelled out because its elements mix plain keys with a key and modifier combination.
        for (QKeyCombination key : std::initializer_list<QKeyCombination>{
                 Qt::Key_Escape, Qt::Key_Space, Qt::AltModifier | Qt::Key_X, Qt::Key_Shift,
                 Qt::Key_F2, Qt::Key_0})
            QTest::addRow("ready, %s down", qPrintable(keyName(key)))
                << Steps{Step::keyDown(key)} << "Recording"
                << "RecButton";
        QTest::addRow("ready, Esc click") << Steps{Step::keyClick(Qt::Key_Escape)} << "Recorded"
                                          << "OKButton";
    }
    void states()
    {
        QFETCH(Steps, steps);
        QFETCH(QString, state);
        QFETCH(QString, focus);
        execute([&] {
            run(steps);
            // No row closes the window, not even those with Esc, which a dialog would normally
            // take as a request to close.
            QVERIFY(form->isVisible());
            verifyState(state);
            QCOMPARE(focused(), focus);
        });
        QVERIFY(script->texts("error").isEmpty());
    }

    // The button is drawn as held although no mouse touches it, and the release half of a repeat
    // must not let it pop up.
    void keyHeldLooksPressed()
    {
        execute([&] {
            run({Step::keyDown(Qt::Key_A)});
            QVERIFY(form->RecButton->isDown());
            run({Step::keyRepeat(Qt::Key_A)});
            QVERIFY(form->RecButton->isDown());
        });
    }

    // `open` is whether the microphone is open after the steps, `opens` how many times it was
    // opened so far. A press must not raise the count: it finds the device already open.
    void microphoneReadyBeforeThePress_data()
    {
        QTest::addColumn<Steps>("steps");
        QTest::addColumn<bool>("open");
        QTest::addColumn<int>("opens");
        const Steps take{Step::mousePress(), Step::mouseRelease()};
        QTest::addRow("shown") << Steps{} << true << 1;
        QTest::addRow("press") << Steps{Step::mousePress()} << true << 1;
        QTest::addRow("key press")
            << Steps{Step::keyDown(Qt::Key_A), Step::keyRepeat(Qt::Key_A)} << true << 1;
        QTest::addRow("release") << take << false << 1;
        // The release closed the microphone, so returning to Ready opens it a second time; the
        // press in the next row then adds nothing.
        QTest::addRow("don't save") << take + Steps{Step::dontSave()} << true << 2;
        QTest::addRow("don't save, press")
            << take + Steps{Step::dontSave(), Step::mousePress()} << true << 2;
    }
    void microphoneReadyBeforeThePress()
    {
        QFETCH(Steps, steps);
        QFETCH(bool, open);
        QFETCH(int, opens);
        // Differs from the mono 22050 Hz template of init() in both rate and channels, so the
        // checks below prove that the capture follows the template.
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
        // The first showing ended by close(), this one ends by saving. In the "release" row the
        // window comes back with the take still waiting, so the press and release meet a disabled
        // button and the save alone acts.
        execute([&] { run({Step::mousePress(), Step::mouseRelease(), Step::save()}); });
        QVERIFY(!audio->captureOpen());
    }

    void releasePlaysTemplateAndTake_data()
    {
        QTest::addColumn<Steps>("steps");
        QTest::addRow("mouse") << Steps{Step::mousePress(), Step::mouseRelease()};
        QTest::addRow("key") << Steps{Step::keyDown(Qt::Key_A), Step::keyUp(Qt::Key_A)};
    }
    void releasePlaysTemplateAndTake()
    {
        QFETCH(Steps, steps);
        execute([&] {
            run(steps);
            verifyTemplateAndTakeFromStart();
            // The release returns while the sound is still playing, whereas the template is played
            // to its end before the user goes on.
            QVERIFY(!audio->playbackFinished());
            // The player already carries the name of the target, although no such file exists yet.
            QCOMPARE(form->MP->fileName(), dictDir() + "/кошка.wav");
        });
        // Nothing was saved before "Сохранить".
        QVERIFY(QDir(dictDir()).isEmpty());
    }

    // Rejecting a take brings back the template alone, 441 frames, and plays it out. The second
    // take then gives 1441 frames and not 2441, so nothing of the rejected one remains.
    void dontSaveReplaysTemplate()
    {
        execute([&] {
            run({Step::mousePress(), Step::mouseRelease(), Step::dontSave()});
            QCOMPARE(lastPlayback().sound->frames(), templateFrames);
            QCOMPARE(lastPlayback().from, 0);
            QVERIFY(audio->playbackFinished());
            run({Step::mousePress(), Step::mouseRelease()});
            verifyTemplateAndTakeFromStart();
        });
        QCOMPARE(audio->captureCount(), 2);
    }

    // On a device that takes a sound's length to play it, the template has
    // been heard to its end before the window takes a press.
    void theTemplateEndsBeforeTheWindowIsUp()
    {
        audio->setRealTimePlayback(true);
        QElapsedTimer sincePlay;
        // Restarts the timer at each playback, so the reading must be taken before the steps run:
        // their release plays a sound too.
        audio->onPlay = [&] { sincePlay.start(); };
        bool ended = false;
        qint64 heardMs = 0;
        execute([&] {
            ended = audio->playbackFinished();
            heardMs = sincePlay.elapsed();
            run({Step::mousePress(), Step::mouseRelease(), Step::save()});
        });
        QVERIFY(ended);
        // 441 * 1000 / 22050 = 20 ms, the length of the template.
        QVERIFY2(heardMs >= templateFrames * 1000 / 22050, qPrintable(QString::number(heardMs)));
    }

    void saveWritesTemplateAndTake_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("channels");
        QTest::addColumn<int>("rate");
        QTest::addRow("16-bit mono") << templateFormat << 1 << 22050;
        // Nothing in this row matches the defaults, so a format, rate or channel count fixed in
        // the recorder would fail here.
        QTest::addRow("float stereo") << (SF_FORMAT_WAV | SF_FORMAT_FLOAT) << 2 << 44100;
    }
    void saveWritesTemplateAndTake()
    {
        QFETCH(int, format);
        QFETCH(int, channels);
        QFETCH(int, rate);
        writeTemplate(format, channels, rate);
        execute([&] { run({Step::mousePress(), Step::mouseRelease(), Step::save()}); });
        QCOMPARE(script->leftOpen, QStringList{}); // the steps closed it

        const SoundFiles::Contents saved = SoundFiles::read(dictDir() + "/кошка.wav");
        QCOMPARE(saved.info.format, format);
        QCOMPARE(saved.info.channels, channels);
        QCOMPARE(saved.info.samplerate, rate);
        QCOMPARE(saved.info.frames, templateFrames + takeFrames);
        // Samples are interleaved, so the border lies at frames times channels: 441 for mono, 882
        // for stereo.
        const auto split = saved.samples.begin() + templateFrames * channels;
        // The tolerance leaves room for 16-bit rounding, whose step is 1/32768, about 0.00003.
        QVERIFY(SoundFiles::largestDifference({saved.samples.begin(), split}, templateSamples) <
                1e-3f);
        QVERIFY(SoundFiles::largestDifference({split, saved.samples.end()}, takeSamples) < 1e-3f);
        QVERIFY(script->texts("error").isEmpty());
    }

    void saveByKeyboard()
    {
        // After a key release "Сохранить" has the focus: Enter or Space saves.
        for (Qt::Key key : {Qt::Key_Return, Qt::Key_Space}) {
            // Without this the file saved with Enter would still be there and hide a failure of
            // Space.
            QFile::remove(dictDir() + "/кошка.wav");
            execute([&] {
                run({Step::keyDown(Qt::Key_A), Step::keyUp(Qt::Key_A), Step::keyClick(key)});
            });
            QVERIFY2(QFileInfo::exists(dictDir() + "/кошка.wav"), qPrintable(keyName(key)));
        }
    }

    void saveReplacesExistingSound()
    {
        // The old file differs in format, channels and rate and is longer than the new one, 5000
        // frames against 1441, so anything kept from it would show.
        SoundFiles::write(dictDir() + "/кошка.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 8000,
                          SoundFiles::sine(5000, 2, 0.2, 0.9f));
        execute([&] { run({Step::mousePress(), Step::mouseRelease(), Step::save()}); });
        const SoundFiles::Contents saved = SoundFiles::read(dictDir() + "/кошка.wav");
        QCOMPARE(saved.info.format, templateFormat);
        QCOMPARE(saved.info.channels, 1);
        QCOMPARE(saved.info.frames, templateFrames + takeFrames);
    }

    void saveThenNextShowingIsReady()
    {
        execute([&] { run({Step::mousePress(), Step::mouseRelease(), Step::save()}); });
        // The same window serves both showings; the new name takes effect without building it
        // again.
        form->TargetName = "собака.wav";
        execute([&] {
            verifyState("Ready");
            QCOMPARE(focused(), "RecButton");
            QCOMPARE(lastPlayback().sound->frames(), templateFrames);
            run({Step::mousePress(), Step::mouseRelease(), Step::save()});
        });
        QCOMPARE(QDir(dictDir()).entryList(QDir::Files), (QStringList{"кошка.wav", "собака.wav"}));
        // Six playbacks over both showings, as the device keeps counting through the whole test.
        QCOMPARE(audio->playCount(), 2 + 2 + 2);
    }

    // `state` is what the next showing must start with: a finished take is still waiting for its
    // decision, a running one is dropped.
    void closeRequestKeepsState_data()
    {
        QTest::addColumn<Steps>("steps");
        QTest::addColumn<QString>("state");
        QTest::addRow("recorded") << Steps{Step::mousePress(), Step::mouseRelease()} << "Recorded";
        // Alt+F4 starts a take, then the window manager closes the window: the
        // take ends with it.
        QTest::addRow("recording by key")
            << Steps{Step::keyDown(Qt::AltModifier | Qt::Key_F4)} << "Ready";
        QTest::addRow("recording by mouse") << Steps{Step::mousePress()} << "Ready";
    }
    void closeRequestKeepsState()
    {
        QFETCH(Steps, steps);
        QFETCH(QString, state);
        execute([&] {
            run(steps);
            form->close();
            QVERIFY(!form->isVisible());
        });
        QVERIFY(!audio->capturing());
        QVERIFY(!form->RecButton->isDown());
        // isHidden() looks at the meter's own flag. isVisible() would be false here in any case,
        // because the window itself is closed.
        QVERIFY(form->LevelMeter->isHidden());
        QVERIFY(QDir(dictDir()).isEmpty());
        execute([&] {
            verifyState(state);
            // A take that survived the closing needs just a decision; its record button is
            // disabled. From Ready a new take has to be made first.
            if (state == "Ready")
                run({Step::mousePress(), Step::mouseRelease()});
            run({Step::save()});
        });
        // The second showing began with the template alone again.
        QCOMPARE(SoundFiles::read(dictDir() + "/кошка.wav").info.frames,
                 state == "Ready" ? templateFrames + takeFrames : templateFrames);
    }

    // Names that are not a plain file name. Saving with them writes nothing and reports nothing,
    // but still closes the window.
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
        execute([&] { run({Step::mousePress(), Step::mouseRelease(), Step::save()}); });
        QCOMPARE(script->leftOpen, QStringList{}); // the steps closed it
        QVERIFY(QDir(dictDir() + "/a").isEmpty());
        QCOMPARE(QDir(dictDir()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList{"a"});
        // Looks one level above the dictionary folder too, where a name such as ".." could lead.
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
            // A file given as the folder, so that no path below it can be opened.
            form->DictDir = home->filePath("Nado.wav");
        } else {
            RUN_AS_NOBODY_WHEN_ROOT(); // root writes into read-only folders
            // Reading and entering stay allowed and writing does not, so the folder is found and
            // creating the file in it is what fails.
            QVERIFY(QFile::setPermissions(dictDir(), QFile::ReadOwner | QFile::ExeOwner));
        }
        execute([&] { run({Step::mousePress(), Step::mouseRelease(), Step::save()}); });
        // Comes before the checks, since a failed one returns at once and would leave the folder
        // read-only. For the other two rows it changes nothing of interest.
        QFile::setPermissions(dictDir(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

        QCOMPARE(script->leftOpen, QStringList{}); // the failed save closed it too
        const QStringList errors = script->texts("error");
        QCOMPARE(errors.size(), 1);
        // Only the beginning is compared; the reason after the colon depends on the failure.
        QVERIFY2(errors[0].startsWith("Cannot save sound file " + form->DictDir + "/кошка.wav: "),
                 qPrintable(errors[0]));
        execute([&] { verifyState("Ready"); });
    }

    void refusedRecordingKeepsTemplateAlone()
    {
        // The device delivers no samples. The take still ends in Recorded with a message on the
        // window, and saving writes the 441 frames of the template without an error dialog.
        audio->setCaptureFrames({});
        execute([&] {
            run({Step::mousePress(), Step::mouseRelease()});
            verifyState("Recorded");
            QVERIFY(form->SilenceLabel->isVisible());
            QCOMPARE(lastPlayback().sound->frames(), templateFrames);
            run({Step::save()});
        });
        QCOMPARE(SoundFiles::read(dictDir() + "/кошка.wav").info.frames, templateFrames);
        QVERIFY(script->texts("error").isEmpty());
    }

    void takeFromSilentMicrophoneIsReported_data()
    {
        QTest::addColumn<QString>("microphone");
        QTest::addColumn<Steps>("steps");
        QTest::addColumn<bool>("reported");
        const Steps mouse{Step::mousePress(), Step::mouseRelease()};
        QTest::addRow("no samples") << "none" << mouse << true;
        QTest::addRow("no samples, key")
            << "none" << Steps{Step::keyDown(Qt::Key_A), Step::keyUp(Qt::Key_A)} << true;
        QTest::addRow("digital silence") << "zeros" << mouse << true;
        // Amplitude 0.0001 is far below speech but not zero, so the microphone counts as working.
        QTest::addRow("quiet room") << "quiet" << mouse << false;
        QTest::addRow("speech") << "speech" << mouse << false;
    }
    void takeFromSilentMicrophoneIsReported()
    {
        QFETCH(QString, microphone);
        QFETCH(Steps, steps);
        QFETCH(bool, reported);
        const Steps mouse{Step::mousePress(), Step::mouseRelease()};
        // The "speech" row matches no branch and keeps the 0.6 sine that init() put into the
        // device.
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
            // The text and the place are checked whether the message is shown or not, so they must
            // be set up before it is needed.
            QCOMPARE(message->text(), "Микрофон ничего не записал! Проверь его.");
            // Under the buttons, whole, in the window.
            QVERIFY(message->geometry().top() > form->NoButton->geometry().bottom());
            QVERIFY(message->width() >= message->sizeHint().width());
            QVERIFY(form->rect().contains(message->geometry()));
            // The window goes on as after any take.
            verifyState("Recorded");
            // The next take starts without it.
            run({Step::dontSave()});
            QVERIFY(!message->isVisible());
            // The device gives the same samples again, so the second take must be judged as the
            // first was.
            run(mouse);
            QCOMPARE(message->isVisible(), reported);
            run({Step::dontSave(), Step::mousePress()});
            QVERIFY(!message->isVisible());
            run({Step::mouseRelease(), Step::save()});
        });
        QVERIFY(QFileInfo::exists(dictDir() + "/кошка.wav"));
        QVERIFY(script->texts("error").isEmpty());
    }

    // After each take one line under the buttons says what is wrong with it,
    // if anything; the take is kept as it was recorded and can be saved.
    void badTakesAreNamed_data()
    {
        QTest::addColumn<std::vector<float>>("take");
        QTest::addColumn<QString>("line"); // empty: none
        // Only the peak and the stretch after the word vary. The good word has 0.5 and 0.15, and
        // each of the three rows after it changes one of them.
        const auto word = [](float peak, double after) {
            return SoundFiles::take(22050, 0.15, 0.4, after, peak, 0.001f);
        };
        QTest::addRow("a good word") << word(0.5f, 0.15) << "";
        QTest::addRow("clipped") << word(1.6f, 0.15) << "Слишком громко — запиши ещё раз.";
        QTest::addRow("quiet") << word(0.02f, 0.15) << "Очень тихо — говори ближе к микрофону.";
        QTest::addRow("cut at the end")
            << word(0.5f, 0) << "Конец слова обрезан — отпускай кнопку позже.";
        QTest::addRow("room noise only") << SoundFiles::take(22050, 0.6, 0, 0, 0, 0.001f)
                                         << "Очень тихо — говори ближе к микрофону.";
        // The silent microphone has its own message, and only that.
        QTest::addRow("digital silence") << std::vector<float>(takeFrames, 0.0f) << "";
    }
    void badTakesAreNamed()
    {
        QFETCH(std::vector<float>, take);
        QFETCH(QString, line);
        audio->setCaptureFrames(take);
        QLabel* hint = form->HintLabel;
        const Steps mouse{Step::mousePress(), Step::mouseRelease()};
        execute([&] {
            QVERIFY(!hint->isVisible());
            run(mouse);
            // An empty line in the table means the hint must stay hidden. This includes digital
            // silence, which the other label reports.
            QCOMPARE(hint->isVisible(), !line.isEmpty());
            if (!line.isEmpty()) {
                QCOMPARE(hint->text(), line);
                QVERIFY(!form->SilenceLabel->isVisible());
            }
            // Under the buttons, whole, in the window.
            QVERIFY(hint->geometry().top() > form->NoButton->geometry().bottom());
            QVERIFY(hint->width() >= hint->sizeHint().width());
            QVERIFY(form->rect().contains(hint->geometry()));
            verifyState("Recorded");
            run({Step::dontSave()});
            QVERIFY(!hint->isVisible());
            run({Step::mousePress()});
            QVERIFY(!hint->isVisible());
            run({Step::mouseRelease(), Step::save()});
        });
        const SoundFiles::Contents saved = SoundFiles::read(dictDir() + "/кошка.wav");
        // The take is saved whole whatever was said about it; the cast gives both sides of the
        // comparison one type.
        QCOMPARE(saved.info.frames, templateFrames + qint64(take.size()));
        // The template from init() is mono, so a frame is one sample and the take begins at index
        // 441. The tolerance of 0.0001 is about three 16-bit steps.
        for (std::size_t i = 0; i < take.size(); ++i)
            QVERIFY(std::abs(saved.samples[templateFrames + i] - take[i]) < 1e-4f);
        QVERIFY(script->texts("error").isEmpty());
    }

    // With nothing to play on, the line says so from the showing on; a bad
    // take is named all the same.
    void withoutAnOutputTheRecorderSaysItIsNotHeard()
    {
        // The window already exists here, so it has to look for an output at showing and not at
        // construction.
        audio->setOutputMissing(true);
        const QString unheard = "Звук не слышен: нет устройства вывода.";
        QLabel* hint = form->HintLabel;
        const Steps mouse{Step::mousePress(), Step::mouseRelease()};
        execute([&] {
            QVERIFY(hint->isVisible());
            QCOMPARE(hint->text(), unheard);
            QVERIFY(form->rect().contains(hint->geometry()));
            // The level meter has the place while a take records.
            run({Step::mousePress()});
            QVERIFY(!hint->isVisible());
            run({Step::mouseRelease()});
            QCOMPARE(hint->text(), unheard);
            // Affects the next take, not the one just made. Until that take is judged, the line
            // about the output stays.
            audio->setCaptureFrames(SoundFiles::take(22050, 0.15, 0.4, 0.15, 1.6f, 0.001f));
            run({Step::dontSave()});
            QCOMPARE(hint->text(), unheard);
            run(mouse);
            // A remark about the take replaces the one about the output, as the user can act on it
            // at once.
            QCOMPARE(hint->text(), "Слишком громко — запиши ещё раз.");
            run({Step::save()});
        });
        QVERIFY(script->texts("error").isEmpty());
        // Having no output is told on the window alone; no dialog interrupts the user.
        QVERIFY(script->texts("warning").isEmpty());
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
            run({Step::keyDown(Qt::Key_A)});
            QVERIFY(meter->isVisible());
            // Called directly, so the reading comes at a known moment.
            form->ShowLevel();
            const int first = meter->value();
            QVERIFY2(first >= lowest && first <= highest, qPrintable(QString::number(first)));
            // Nothing more was heard: the bar falls back a little at a time.
            form->ShowLevel();
            // Falls by 5 for each call without new sound, for example from 92 to 87, and stops at
            // 0, which the silent row needs.
            QCOMPARE(meter->value(), std::max(0, first - 5));
            // A slim bar under the record button, in the margin below the
            // other buttons.
            QCOMPARE(meter->x(), form->RecButton->x());
            QCOMPARE(meter->width(), form->RecButton->width());
            QVERIFY(meter->height() <= 8);
            QVERIFY(meter->geometry().top() > form->NoButton->geometry().bottom());
            QVERIFY(form->rect().contains(meter->geometry()));
            run({Step::keyUp(Qt::Key_A)});
            QVERIFY(!meter->isVisible());
            verifyState("Recorded");
        });
    }

    void missingTemplate()
    {
        // Removed after init() and before the showing, so the recorder finds no sound to open.
        QVERIFY(QFile::remove(home->filePath("Nado.wav")));
        execute([&] {
            QCOMPARE(script->calls.size(), 2u); // the error, then the window
            QVERIFY(!audio->captureOpen());
            // Without an open template the button still changes its text at the press, but the
            // release does not lead on to Recorded: the text stays and the two other buttons
            // remain disabled.
            run({Step::mousePress()});
            QCOMPARE(form->RecButton->text(), recording);
            run({Step::mouseRelease()});
            QCOMPARE(form->RecButton->text(), recording);
            QCOMPARE(enabledButtons(), QStringList{"RecButton"});
            QVERIFY(form->isVisible());
            // Here Esc closes the window. With a template open the same key press would start a
            // take.
            run({Step::keyDown(Qt::Key_Escape)});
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
            run({Step::mousePress(), Step::mouseRelease()});
            // The template was read for this take already; the file is needed again when "Не
            // сохранять" goes back to it.
            QVERIFY(QFile::remove(home->filePath("Nado.wav")));
            run({Step::dontSave()});
            // Going back failed, so the window stays where it was, with the same buttons and one
            // error reported.
            verifyState("Recorded");
            QCOMPARE(script->texts("error").size(), 1);
            // Saving finds no open sound, reports that as the second error, writes nothing and
            // still closes the window.
            run({Step::save()});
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
            run({Step::mousePress(), Step::mouseRelease()});
            QVERIFY(QFile::remove(home->filePath("Nado.wav")));
            run({Step::dontSave()});
            // The button stays enabled because the state did not change, and so it keeps the focus
            // the click gave it. Esc therefore reaches a button other than the record button and
            // closes the window.
            QCOMPARE(focused(), "NoButton");
            run({Step::keyClick(Qt::Key_Escape)});
            QVERIFY(!form->isVisible());
        });
        QVERIFY(QDir(dictDir()).isEmpty());
    }
};

// Supplies the program's entry point for this class. The moc include after it is needed because a
// class with Q_OBJECT is defined in a source file and not in a header.
ORFELIK_TEST_MAIN(RecorderTest)
#include "test_recorder.moc"
