#include "TestMain.h"
#include "support/ProgramFixture.h"

#include <QElapsedTimer>
#include <QKeyEvent>
#include <QToolButton>

// What a test does to the term list, as a user would.
enum class Step { CtrlClickFirst, CtrlClickSecond, CtrlSpace, Down };
using Steps = QList<Step>;
Q_DECLARE_METATYPE(Steps)

// Playing terms from the main window's list.
class PlaybackTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ProgramFixture> fx;
    QString dictFile;
    QString folder;

    void key(int k)
    {
        Form1->ListBox1->setFocus();
        QTest::keyClick(Form1->ListBox1, Qt::Key(k));
    }

private slots:
    void init()
    {
        fx = std::make_unique<ProgramFixture>();
        dictFile = fx->makeDictionary("Слова", {"кошка", "Собака", "мышь"}, {"мышь"});
        folder = QFileInfo(dictFile).absolutePath();
        // A sound named in other letter cases is still the term's.
        QVERIFY(QFile::rename(folder + "/Собака.wav", folder + "/СОБАКА.WAV"));
        fx->open(dictFile);
        Form1->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(Form1));
    }
    void cleanup() { fx.reset(); }

    void keysSelectAndPlay()
    {
        key(Qt::Key_Down);
        QCOMPARE(Form1->selectedIndex(), 0);
        QCOMPARE(fx->lastPlayed(), "кошка");
        QVERIFY(!Form1->SoundFailed);
        QVERIFY(Form1->EraseTerm->isEnabled());

        key(Qt::Key_Down);
        QCOMPARE(QFileInfo(Form1->MediaPlayer->fileName()).fileName(), "СОБАКА.WAV");
        QVERIFY(!Form1->SoundFailed);

        // Typing a first letter selects the term it starts and plays it.
        key(Qt::Key_Home);
        QKeyEvent letter(QEvent::KeyPress, 0, Qt::NoModifier, "с");
        QApplication::sendEvent(Form1->ListBox1, &letter);
        QCOMPARE(Form1->selectedIndex(), 1);
        QCOMPARE(QFileInfo(Form1->MediaPlayer->fileName()).fileName(), "СОБАКА.WAV");

        // Enter plays the selected term again, from its start.
        key(Qt::Key_Return);
        QCOMPARE(QFileInfo(Form1->MediaPlayer->fileName()).fileName(), "СОБАКА.WAV");
        QVERIFY(Form1->MediaPlayer->position() > 0); // heard to the end
        // Open still, but not held in memory once heard.
        QVERIFY(Form1->MediaPlayer->isOpen());
        QVERIFY(!Form1->MediaPlayer->loaded());
        QCOMPARE(fx->script.texts("error"), QStringList{});
        QCOMPARE(fx->script.texts("warning"), QStringList{});
    }

    // On a device that takes a sound's length to play it, a term played from
    // the list has been heard to its end when the key or click that played it
    // is done, before the next command.
    void aPlayEndsBeforeTheNextCommand_data()
    {
        QTest::addColumn<int>("key");
        QTest::addRow("arrow") << int(Qt::Key_Down);
        QTest::addRow("Enter") << int(Qt::Key_Return);
        QTest::addRow("click") << 0;
    }
    void aPlayEndsBeforeTheNextCommand()
    {
        QFETCH(int, key);
        fx->playInRealTime();
        Form1->ListBox1->setCurrentIndex(Form1->ListBox1->model()->index(0, 0));
        QElapsedTimer sincePlay;
        fx->audio().onPlay = [&] { sincePlay.start(); };
        if (key == 0) {
            const QRect term = Form1->ListBox1->visualRect(Form1->ListBox1->model()->index(1, 0));
            QTest::mouseClick(Form1->ListBox1->viewport(), Qt::LeftButton, {}, term.center());
        } else {
            this->key(key);
        }
        QVERIFY(sincePlay.isValid());
        QVERIFY(fx->audio().playbackFinished());
        QVERIFY2(sincePlay.elapsed() >= 100, qPrintable(QString::number(sincePlay.elapsed())));
        QVERIFY(!Form1->SoundFailed);
    }

    // Each play from the list is a command of its own, and says it once.
    void withoutAnOutputEachPlaySaysItIsNotHeard()
    {
        fx->audio().setOutputMissing(true);
        key(Qt::Key_Down);
        key(Qt::Key_Down);
        const QString unheard = "Звук не слышен: нет устройства вывода.";
        QCOMPARE(fx->script.texts("warning"), (QStringList{unheard, unheard}));
        QVERIFY(!Form1->SoundFailed);
        QCOMPARE(Form1->terms(), (QStringList{"кошка", "Собака", "мышь"}));
        QCOMPARE(fx->script.texts("error"), QStringList{});
    }

    void aMissingSoundTakesItsTermOutOfTheDictionary()
    {
        key(Qt::Key_End);
        QCOMPARE(fx->script.texts("warning"),
                 QStringList{"Соответствующий звуковой файл не найден! Термин удаляется!"});
        QVERIFY(Form1->SoundFailed);
        QCOMPARE(Form1->terms(), (QStringList{"кошка", "Собака"}));
        QCOMPARE(LineFile::load(dictFile), (QStringList{"кошка", "Собака"}));
        QCOMPARE(Form1->selectedIndex(), -1);
        QVERIFY(Form1->EraseTerm->isEnabled());
        // The sounds that exist are kept.
        QVERIFY(QFileInfo::exists(folder + "/кошка.wav"));
        QVERIFY(QFileInfo::exists(folder + "/СОБАКА.WAV"));
    }

    void aSoundThatIsNoSoundCountsAsMissing()
    {
        ProgramFixture::writeFile(folder + "/кошка.wav", "not a sound");
        key(Qt::Key_Home);
        QVERIFY(Form1->SoundFailed);
        QCOMPARE(Form1->terms(), (QStringList{"Собака", "мышь"}));
        QVERIFY(QFileInfo::exists(folder + "/кошка.wav"));
    }

    void aTermThatIsAPathHasNoSound()
    {
        // A sound of that name beside the dictionary's folder is not the term's.
        ProgramFixture::writeSound(fx->dictionaries + "/кот.Wav");
        ProgramFixture::writeFile(dictFile, LineFile::encode({"../кот"}));
        fx->open(dictFile);
        key(Qt::Key_Down);
        QVERIFY(Form1->SoundFailed);
        QCOMPARE(Form1->MediaPlayer->isOpen(), false);
        QCOMPARE(LineFile::load(dictFile), QStringList{});
        QVERIFY(QFileInfo::exists(fx->dictionaries + "/кот.Wav"));
    }

    // Ctrl with a click or the space bar toggles a term's selection. Only a
    // term left selected is played; the list never holds two selected terms.
    void onlyASelectedTermPlays_data()
    {
        QTest::addColumn<Steps>("steps"); // after a plain click on the first term
        QTest::addColumn<int>("selected");
        QTest::addColumn<bool>("played");
        using enum Step;
        QTest::addRow("Ctrl+click on the selected term") << Steps{CtrlClickFirst} << -1 << false;
        QTest::addRow("Ctrl+click on it twice")
            << Steps{CtrlClickFirst, CtrlClickFirst} << 0 << true;
        QTest::addRow("Ctrl+click on another term") << Steps{CtrlClickSecond} << 1 << true;
        QTest::addRow("Ctrl+Space on the selected term") << Steps{CtrlSpace} << -1 << false;
        QTest::addRow("Ctrl+Space twice") << Steps{CtrlSpace, CtrlSpace} << 0 << true;
        QTest::addRow("Ctrl+click off, then Down") << Steps{CtrlClickFirst, Down} << 1 << true;
    }
    void onlyASelectedTermPlays()
    {
        QFETCH(Steps, steps);
        QFETCH(int, selected);
        QFETCH(bool, played);
        auto click = [](int row, Qt::KeyboardModifiers modifiers) {
            const QModelIndex index = Form1->ListBox1->model()->index(row, 0);
            QTest::mouseClick(Form1->ListBox1->viewport(), Qt::LeftButton, modifiers,
                              Form1->ListBox1->visualRect(index).center());
        };
        click(0, Qt::NoModifier);
        QCOMPARE(Form1->selectedIndex(), 0);
        QVERIFY(Form1->MediaPlayer->isOpen());
        for (Step step : steps) {
            Form1->MediaPlayer->close();
            switch (step) {
            case Step::CtrlClickFirst:
                click(0, Qt::ControlModifier);
                break;
            case Step::CtrlClickSecond:
                click(1, Qt::ControlModifier);
                break;
            case Step::CtrlSpace:
                QTest::keyClick(Form1->ListBox1, Qt::Key_Space, Qt::ControlModifier);
                break;
            case Step::Down:
                QTest::keyClick(Form1->ListBox1, Qt::Key_Down);
                break;
            }
            QVERIFY(Form1->ListBox1->selectionModel()->selectedIndexes().size() <= 1);
        }
        QCOMPARE(Form1->selectedIndex(), selected);
        QCOMPARE(Form1->MediaPlayer->isOpen(), played);
        QCOMPARE(fx->script.texts("error"), QStringList{});
        QCOMPARE(fx->script.texts("warning"), QStringList{});
        QCOMPARE(Form1->terms().size(), 3);
    }

    void enterWithoutASelectionIsAListIndexError()
    {
        key(Qt::Key_Return);
        QCOMPARE(fx->script.texts("error"), QStringList{"List index out of bounds (-1)."});
        QVERIFY(!Form1->EraseTerm->isEnabled());
    }

    void aDictionaryThatCannotBeWrittenKeepsTheFileAsItWas()
    {
        QVERIFY(QFile::remove(dictFile));
        QVERIFY(QDir().mkdir(dictFile)); // a folder where the file should be
        key(Qt::Key_End);
        QCOMPARE(fx->script.texts("error"), QStringList{"Cannot create file " + dictFile + "."});
        QVERIFY(!Form1->EraseTerm->isEnabled());
        QVERIFY(QFileInfo(dictFile).isDir());
    }

    void theFolderMustBeThere()
    {
        QVERIFY(QDir(folder).removeRecursively());
        key(Qt::Key_Down);
        QCOMPARE(fx->script.texts("error"), QStringList{"File not found."});
        QCOMPARE(Form1->terms().size(), 3);
    }
};

ORFELIK_TEST_MAIN(PlaybackTest)
#include "test_playback.moc"
