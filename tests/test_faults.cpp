#include "TestMain.h"
#include "support/Files.h"
#include "support/ProgramFixture.h"
#include "support/TestFileSystem.h"

#include "media/SoundData.h"
#include "media/SoundPlayer.h"
#include "store/ErrorRecord.h"
#include "store/Failure.h"
#include "store/ResultsLog.h"
#include "ui/Top.h"
#include "ui/Vic.h"

#include <QPushButton>
#include <QStringListModel>
#include <QToolButton>
#include <cstring>
#include <sys/stat.h>
#include <utility>

Q_DECLARE_METATYPE(TestFileSystem::LateFailure)

// Faults of the disk and of the files under the program's feet: each leaves
// every file as it was, says what failed, and the program goes on working.
class FaultsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ProgramFixture> fx;
    QString bigDict; // bigTerms terms, one with a sound
    // Not constant: the small rows of aSaveThatRunsOutOfRoom lower it to 30, so init() sets it
    // back.
    int bigTerms = 3000;
    QString smallDict;                // two terms, for dictations
    // Kept as encoded bytes, so the log can be compared byte for byte and a new row simply put in
    // front.
    QByteArray oldLog;                // 500 earlier results
    std::function<void()> beforeName; // runs as the result dialog asks for the name

    // Gives "слово0", "слово1" and so on; the fixture makes a sound for слово7 alone.
    static QStringList terms(int count)
    {
        QStringList terms;
        for (int i = 0; i < count; ++i)
            terms << QString("слово%1").arg(i);
        return terms;
    }

    // Answers every dictation right and gives the name "Иван".
    void answerRight()
    {
        // Each answer is whatever was played last, so the order in which the dictation asks does
        // not matter.
        fx->script.answerDictation([this] { return fx->lastPlayed(); },
                                   [this] {
                                       // Looked up when the dialog asks, not when the script is
                                       // set, so a test may set or clear the hook after calling
                                       // answerRight().
                                       if (beforeName)
                                           beforeName();
                                       return QString("Иван");
                                   });
    }

    // The script goes in before the click, which returns only when the dictation and its result
    // dialog are over.
    void dictation(const QString& dictFile)
    {
        fx->open(dictFile);
        answerRight();
        Form1->StartSpeed->click();
    }

    // The row a faultless test of the small dictionary must log: two terms, no errors. The date
    // comes from the fixture's clock, so midnight passing during a run cannot upset the
    // comparison.
    QString newRow() const
    {
        return ResultsLog::makeRow(ResultsLog::rowDate(fx->clock.time.date()), "Иван", 2, 0,
                                   smallDict);
    }

    // Holds just the messages of kind "error", oldest first; warnings are looked up separately in
    // the script.
    QStringList errors() const { return fx->script.texts("error"); }

private slots:
    void init()
    {
        fx = std::make_unique<ProgramFixture>();
        bigTerms = 3000;
        // Makes the folder and the one sound. The next step replaces only the list, so the
        // dictionary gets 3000 terms without 3000 sound files.
        bigDict = fx->makeDictionary("Большой", {"слово7"});
        LineFile::save(bigDict, terms(bigTerms));
        smallDict = fx->makeDictionary("Малый", {"кошка", "собака"});
        QStringList rows;
        // The error counts run through 0 to 4, and each row has its own learner, so a lost or
        // moved row shows in the bytes.
        for (int i = 0; i < 500; ++i)
            rows << ResultsLog::makeRow("01.02.2024", QString("Ученик%1").arg(i), 10, i % 5,
                                        "Большой.ttt");
        oldLog = LineFile::encode(rows);
        ProgramFixture::writeFile(fx->home + "/Top.top", oldLog);
        beforeName = nullptr;
    }
    // Destroys the fixture before init() makes the next. The assignment there would otherwise
    // build the new one while the old one still existed.
    void cleanup() { fx.reset(); }

    // The disk fills up at the first byte of the new file, or half way into it;
    // small files are written in one go at the end, large ones as they come.
    void aSaveThatRunsOutOfRoom_data()
    {
        QTest::addColumn<QString>("what");
        // 0.0 lets no byte through; 0.5 lets the write begin and then stops it, which would show a
        // half-written file left behind.
        QTest::addColumn<double>("part"); // of the new file that fits
        QTest::addColumn<bool>("large");
        // Three kinds of file, two sizes and two points of failure make twelve rows.
        for (const char* what : {"dictionary", "results log", "recording"}) {
            for (bool large : {false, true}) {
                const char* size = large ? "large" : "small";
                QTest::addRow("%s, %s, first write", what, size) << QString(what) << 0.0 << large;
                QTest::addRow("%s, %s, half way", what, size) << QString(what) << 0.5 << large;
            }
        }
    }
    void aSaveThatRunsOutOfRoom()
    {
        QFETCH(QString, what);
        QFETCH(double, part);
        QFETCH(bool, large);
        // Shrinks the list to 30 terms and the log to its first 10 rows, before the snapshot that
        // serves as the baseline.
        if (!large) {
            bigTerms = 30;
            LineFile::save(bigDict, terms(bigTerms));
            oldLog = LineFile::encode(LineFile::decode(oldLog).mid(0, 10));
            ProgramFixture::writeFile(fx->home + "/Top.top", oldLog);
        }
        const auto before = snapshot(fx->root.path());

        if (what == "dictionary") {
            fx->open(bigDict);
            // The whole list is written anew, so the limit is a share of the complete new file,
            // not of the one term added.
            const qint64 size = LineFile::encode(terms(bigTerms) << "новое").size();
            fx->script.inputs = {QString("новое")};
            {
                // The inner braces end the limit right after the click, so the checks below run
                // without it.
                FileSizeLimit full(qint64(size * part));
                Form1->AddTerm->click();
            }
            // The full stop is put on by the display; a Failure's own message has none, as the
            // recording case below shows.
            QCOMPARE(errors(), QStringList{"Cannot create file " + bigDict + "."});
            QCOMPARE(snapshot(fx->root.path()), before);
            // With room again the next edit writes the whole list, the first term too.
            fx->script.inputs = {QString("другое")};
            Form1->AddTerm->click();
            QCOMPARE(errors().size(), 1);
            // Both new terms are there: the failed save left "новое" in the open list, and the
            // next save carried it to the disk.
            QCOMPARE(LineFile::load(bigDict), terms(bigTerms) << "новое"
                                                              << "другое");
        } else if (what == "results log") {
            const qint64 size = oldLog.size() + LineFile::encode({newRow()}).size();
            std::optional<FileSizeLimit> full;
            // Sets the limit once the dictation is over and the name is asked for, so it meets the
            // writing of the log and not what went before.
            beforeName = [&] { full.emplace(qint64(size * part)); };
            fx->script.modal["VicForm"] = [](QDialog&) { VicForm->Button1->click(); };
            dictation(smallDict);
            // The limit lives in an optional so that it can start inside the hook and end here,
            // before anything is compared.
            full.reset();
            QCOMPARE(errors(), QStringList{"Cannot create file Top.top."});
            QCOMPARE(snapshot(fx->root.path()), before);
            // The terms are back in the main window after the test, although its result could not
            // be logged.
            QCOMPARE(Form1->terms(), (QStringList{"кошка", "собака"}));
            // The result dialog was shown and its button closed it.
            QCOMPARE(fx->script.texts("modal").count("VicForm"), 1);
            QCOMPARE(fx->script.leftOpen, QStringList{});
            QVERIFY(!VicForm->isVisible());
            // The log is not left locked: the next result goes in at once.
            beforeName = nullptr;
            Form1->StartSpeed->click();
            QCOMPARE(errors().size(), 1);
            // Just one new row, in front of the old ones: the result that failed is not written
            // later on.
            QCOMPARE(ProgramFixture::readFile(fx->home + "/Top.top"),
                     LineFile::encode({newRow()}) + oldLog);
        } else {
            // Stands in for the sound hardware and delivers a made sine wave, so the take has a
            // known length.
            FakeAudioDevice device;
            const int frames = large ? 22050 : 2000;
            device.setCaptureFrames(SoundFiles::sine(frames, 1, 0.02, 0.5));
            SoundPlayer player(device);
            const QString file = QFileInfo(bigDict).path() + "/слово7.wav";
            // The name comes first, then open, record and a return to the start; save() then has a
            // take and a place to put it.
            player.setFileName(file);
            player.open();
            player.record();
            player.seekToStart();
            // A 44-byte WAV header plus two bytes for each mono 16-bit frame: 2000 frames make
            // 4044 bytes, so half way is 2022; 22050 frames make 44144.
            const qint64 size = 44 + 2 * frames;
            try {
                // Declared inside the try block, so the limit is already lifted when the handler
                // below runs.
                FileSizeLimit full(qint64(size * part));
                player.save();
                QFAIL("the save succeeded");
            } catch (const Failure& error) {
                // The cause is the system's, not a later step's nor the library's.
                QCOMPARE(error.message(), "Cannot save sound file " + file + ": " +
                                              QString::fromLocal8Bit(std::strerror(EFBIG)));
            }
            QCOMPARE(snapshot(fx->root.path()), before);
            // The same player saves again without a new recording, which shows that the failed
            // save did not lose the take.
            player.save();
            QCOMPARE(SoundData::load(file).frames(), frames);
        }
        QVERIFY(Form1->isVisible());
    }

    // A recording saved on a disk that fails says why, in the words of the
    // system, whether the take is written in one go or as it comes; the term
    // stays without a sound, and the next save works.
    void aRecordingThatCannotBeSavedSaysWhy_data()
    {
        // The template's length is varied to reach both ways of writing a take, in one go and bit
        // by bit.
        QTest::addColumn<int>("templateFrames");
        QTest::addRow("short") << 441;
        QTest::addRow("long") << 100000;
    }
    void aRecordingThatCannotBeSavedSaysWhy()
    {
        QFETCH(int, templateFrames);
        ProgramFixture::writeSound(fx->home + "/Nado.wav", templateFrames);
        fx->open(smallDict);
        const QString sound = QFileInfo(smallDict).path() + "/мышь.wav";
        // Captured by reference, so the one handler serves both attempts: the first with a full
        // disk, the second with room.
        bool full = true;
        fx->script.modal["RecForm"] = [&](QDialog& window) {
            auto* rec = window.findChild<QPushButton*>("RecButton");
            QTest::mousePress(rec, Qt::LeftButton);
            QTest::mouseRelease(rec, Qt::LeftButton);
            // Declared outside the if so that it lasts until the handler ends and so covers the
            // click on OK. It starts only after the recording, which therefore runs without a
            // limit.
            std::optional<FileSizeLimit> limit;
            // Ten bytes are less than the WAV header alone, so the save fails however long the
            // take is.
            if (full)
                limit.emplace(10);
            window.findChild<QPushButton*>("OKButton")->click();
        };
        fx->script.inputs = {QString("мышь")};
        Form1->AddTerm->click();
        QCOMPARE(errors(), QStringList{"Cannot save sound file " + sound + ": " +
                                       QString::fromLocal8Bit(std::strerror(EFBIG)) + "."});
        // Not even a cut-off file may stay, since it would later pass for the term's sound.
        QVERIFY(!QFileInfo::exists(sound));
        QCOMPARE(Form1->terms().last(), "мышь");
        full = false;
        // The term is in the list already, yet entering it again must lead back to the recording
        // window, which is how the user supplies the missing sound.
        fx->script.inputs = {QString("мышь")};
        Form1->AddTerm->click();
        QCOMPARE(errors().size(), 1);
        // More than 44 bytes means that samples follow the header.
        QVERIFY(QFileInfo(sound).size() > 44);
    }

    // Every save the program makes, on a network file system whose server
    // refuses the data once it has taken every write (a full or failing disk
    // there): NFS tells so no sooner than the sync or the close of the new
    // file. The save fails and says so, and every file is kept as it was.
    void aWriteThatOnlyItsSyncOrCloseReports_data()
    {
        using TestFileSystem::LateFailure;
        QTest::addColumn<QString>("save");
        QTest::addColumn<LateFailure>("where");
        // The file written in place, in a folder that takes no new files.
        QTest::addColumn<bool>("inPlace");
        const std::pair<LateFailure, const char*> calls[] = {
            {LateFailure::Sync, "the sync fails"},
            {LateFailure::Close, "the close fails"},
            {LateFailure::Both, "the sync and the close fail"}};
        for (const char* save : {"adding a term", "deleting a term", "a result",
                                 "clearing the results", "a wrong try", "a recording"}) {
            for (const auto& [where, call] : calls)
                QTest::addRow("%s, %s", save, call) << QString(save) << where << false;
        }
        for (const char* save : {"adding a term", "a result"}) {
            for (const auto& [where, call] : calls)
                QTest::addRow("%s in place, %s", save, call) << QString(save) << where << true;
        }
    }
    void aWriteThatOnlyItsSyncOrCloseReports()
    {
        QFETCH(QString, save);
        QFETCH(TestFileSystem::LateFailure, where);
        QFETCH(bool, inPlace);
        const QString dictFolder = QFileInfo(smallDict).path();
        const QString record = ErrorRecord::pathFor(smallDict);
        ProgramFixture::writeFile(record,
                                  Files::cp1251("2024-02-01 10:00\tПётр\tкошка\tкошко\r\n"));
        fx->open(smallDict);
        const bool inHome = save == "a result" || save == "clearing the results";
        const QString folder = inHome ? fx->home : dictFolder;
        auto before = snapshot(fx->root.path());
        QStringList expected;
        QString changed; // the one file the command changes on its own, relative to the root
        {
            TestFileSystem::FailingWriteBack failing(folder, where);
            SKIP_UNLESS_MOUNTED(failing);
            if (inPlace) {
                QVERIFY(
                    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
                // What a file written in place holds then is the server's to tell.
                changed = QDir(fx->root.path())
                              .relativeFilePath(inHome ? fx->home + "/Top.top" : smallDict);
            }
            if (save == "adding a term") {
                fx->script.inputs = {QString("мышка")};
                Form1->AddTerm->click();
                expected << "Cannot create file " + smallDict + ".";
            } else if (save == "deleting a term") {
                Form1->ListBox1->setCurrentIndex(Form1->ListBox1->model()->index(1, 0));
                Form1->ListBox1Click();
                fx->script.confirms = {true};
                Form1->EraseTerm->click();
                expected << "Cannot create file " + smallDict + ".";
                // The sound goes with the term; only the list could not be written.
                changed = "dictionaries/Малый/собака.wav";
            } else if (save == "a result") {
                answerRight();
                Form1->StartSpeed->click();
                expected << "Cannot create file Top.top.";
            } else if (save == "clearing the results") {
                fx->script.modal["TopForm"] = [](QDialog&) { TopForm->ClearButton->click(); };
                Form1->TopSpeedButton->click();
                expected << "Cannot create file Top.top.";
            } else if (save == "a wrong try") {
                // One wrong answer; the log, in the home folder, takes its row.
                bool wrongOnce = true;
                fx->script.answerDictation(
                    [&] {
                        return std::exchange(wrongOnce, false) ? QString("кошко")
                                                               : fx->lastPlayed();
                    },
                    [] { return QString("Иван"); });
                Form1->StartSpeed->click();
                expected << "Cannot create file " + record + ".";
                changed = "home/Top.top";
            } else {
                // The term recorded anew over its old recording.
                fx->script.modal["RecForm"] = [](QDialog& window) {
                    auto* rec = window.findChild<QPushButton*>("RecButton");
                    QTest::mousePress(rec, Qt::LeftButton);
                    QTest::mouseRelease(rec, Qt::LeftButton);
                    window.findChild<QPushButton*>("OKButton")->click();
                };
                fx->script.inputs = {QString("собака")};
                Form1->AddTerm->click();
                expected << "Cannot save sound file " + dictFolder +
                                "/собака.wav: " + QString::fromLocal8Bit(std::strerror(EIO)) + "."
                         << "Cannot create file " + smallDict + ".";
            }
            QVERIFY(failing.failures() > 0);
            // Written in place: the file itself took the writes that failed.
            if (inPlace)
                QVERIFY2(failing.failedFiles().contains(QFileInfo(changed).fileName()),
                         qPrintable(failing.failedFiles().join(", ")));
        }
        if (inPlace)
            QFile::setPermissions(folder, QFile::permissions(fx->root.path()));
        QCOMPARE(errors(), expected);
        auto after = snapshot(fx->root.path());
        if (!changed.isEmpty()) {
            before.remove(changed);
            after.remove(changed);
        }
        QCOMPARE(after, before);
        QVERIFY(Form1->isVisible());
    }

    // Folders the program may not write to (as user nobody when run by root).
    // A dictionary or results log whose own file may be written is saved in
    // place; one whose file is read-only too is reported and left as it was.
    void readOnlyFolders_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("fileToo"); // the file itself read-only as well
        // A new dictionary has no file yet, so it does not take part in the loop over file
        // permissions; with the loop's eight rows this makes nine.
        QTest::addRow("home, a new dictionary") << "home"
                                                << "create" << false;
        for (bool fileToo : {false, true}) {
            const char* file = fileToo ? "a read-only file" : "a writable file";
            QTest::addRow("home with %s, a finished test", file) << "home"
                                                                 << "test" << fileToo;
            QTest::addRow("home with %s, clearing the results", file) << "home"
                                                                      << "clear" << fileToo;
            QTest::addRow("dictionary with %s, adding a term", file) << "dictionary"
                                                                     << "add" << fileToo;
            QTest::addRow("dictionary with %s, deleting a term", file) << "dictionary"
                                                                       << "delete" << fileToo;
        }
    }
    void readOnlyFolders()
    {
        RUN_AS_NOBODY_WHEN_ROOT();
        QFETCH(QString, folder);
        QFETCH(QString, command);
        QFETCH(bool, fileToo);
        const QString dir = folder == "home" ? fx->home : QFileInfo(smallDict).path();
        const QString file = folder == "home" ? fx->home + "/Top.top" : smallDict;
        // Snapshots are keyed by the path below the root, so this form is needed to take the file
        // out of them later.
        const QString name = QDir(fx->root.path()).relativeFilePath(file);
        // The dictionary is opened while everything is still accessible; only the command itself
        // meets the closed folder.
        fx->open(smallDict);
        auto before = snapshot(fx->root.path());
        if (fileToo)
            QVERIFY(QFile::setPermissions(file, QFileDevice::ReadOwner));
        // Read and search rights remain, so files inside can be reached, but none can be created,
        // renamed or deleted there.
        QVERIFY(QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::ExeOwner));

        // Holds for adding and deleting a term; the other commands replace it in their branches.
        QString expected = "Cannot create file " + smallDict + ".";
        // Null means that no save in place is expected. Clearing sets it to an empty but non-null
        // array, because an emptied log is a result to check.
        QByteArray saved; // what the file holds when saved in place
        if (command == "test") {
            answerRight();
            Form1->StartSpeed->click();
            expected = "Cannot create file Top.top.";
            saved = LineFile::encode({newRow()}) + oldLog;
        } else if (command == "create") {
            fx->script.inputs = {QString("Новый")};
            Form1->GreateButton->click();
            // This command shows a warning, so the list of errors must stay empty.
            expected = {};
            // The program's one message for a folder it cannot make.
            QCOMPARE(fx->script.texts("warning"),
                     QStringList{"Словарь с этим именем уже существует!"});
        } else if (command == "clear") {
            fx->script.modal["TopForm"] = [](QDialog&) { TopForm->ClearButton->click(); };
            Form1->TopSpeedButton->click();
            expected = "Cannot create file Top.top.";
            saved = "";
        } else if (command == "add") {
            fx->script.inputs = {QString("мышка")};
            Form1->AddTerm->click();
            saved = LineFile::encode({"кошка", "собака", "мышка"});
        } else {
            // Row 1 is собака. Setting the index only selects it; the click handler is called by
            // hand so that the form takes note of it.
            Form1->ListBox1->setCurrentIndex(Form1->ListBox1->model()->index(1, 0));
            Form1->ListBox1Click();
            fx->script.confirms = {true};
            Form1->EraseTerm->click();
            saved = LineFile::encode({"кошка"});
        }
        // Rights are restored before the second snapshot, so that reading the files is not
        // hindered by the test's own settings.
        QFile::setPermissions(dir, QFile::permissions(fx->root.path()));
        QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        auto after = snapshot(fx->root.path());
        // A writable file is saved in place: no error is due, its content is checked here, and it
        // then leaves both snapshots, since it has rightly changed.
        if (!saved.isNull() && !fileToo) {
            expected = {};
            QCOMPARE(ProgramFixture::readFile(file), saved);
            before.remove(name);
            after.remove(name);
        }
        QCOMPARE(errors(), expected.isEmpty() ? QStringList{} : QStringList{expected});
        // After a deletion this also means that собака.wav is still there, as the closed folder
        // does not let a file go.
        QCOMPARE(after, before);
        QVERIFY(Form1->isVisible());
    }

    // The results log or the dictionary turned into, or linked to, something
    // that is no file while the program runs: reading it gives "Cannot open
    // file" at once, and no save ever puts a file in its place.
    void whatIsNoFile_data()
    {
        QTest::addColumn<QString>("file"); // "log" or "dictionary"
        QTest::addColumn<QString>("kind"); // see SpecialFiles::make
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("error");
        const QString log = "Top.top.";
        // Five kinds of object and five commands make 25 rows.
        for (const char* kind :
             {"device", "link to a device", "fifo", "link to a fifo", "socket"}) {
            QTest::addRow("Top.top a %s, a finished test", kind) << "log" << kind << "test"
                                                                 << "Cannot open file " + log;
            QTest::addRow("Top.top a %s, the results window", kind) << "log" << kind << "results"
                                                                    << "Cannot open file " + log;
            QTest::addRow("Top.top a %s, clearing the results", kind)
                << "log" << kind << "clear"
                << "Cannot create file " + log;
            // The %1 is filled in by the test, because the table is built before init() has made
            // the dictionary.
            QTest::addRow("the dictionary a %s, adding a term", kind)
                << "dictionary" << kind << "add"
                << "Cannot create file %1.";
            QTest::addRow("the dictionary a %s, deleting a term", kind)
                << "dictionary" << kind << "delete"
                << "Cannot create file %1.";
        }
    }
    void whatIsNoFile()
    {
        QFETCH(QString, file);
        QFETCH(QString, kind);
        QFETCH(QString, command);
        QFETCH(QString, error);
        const QString path = file == "log" ? fx->home + "/Top.top" : smallDict;
        fx->open(smallDict);
        QVERIFY(QFile::remove(path));
        // Not every system or user can make each kind, so such a row is skipped and does not count
        // as failed.
        if (!SpecialFiles::make(kind, path))
            QSKIP("cannot be made here");
        const QString stays = SpecialFiles::kindOf(path);
        // Opening a FIFO with nobody at the other end can block for good. The guard gets the path
        // for the two FIFO kinds and an empty one otherwise, and lasts until the test ends.
        const FifoGuard guard(kind.endsWith("fifo") ? path : QString());
        const auto before = snapshot(fx->root.path());

        answerRight();
        if (command == "test") {
            Form1->StartSpeed->click();
        } else if (command == "results") {
            Form1->TopSpeedButton->click();
        } else if (command == "clear") {
            fx->script.modal["TopForm"] = [](QDialog&) { TopForm->ClearButton->click(); };
            Form1->TopSpeedButton->click();
        } else if (command == "add") {
            fx->script.inputs = {QString("мышка")};
            Form1->AddTerm->click();
        } else {
            Form1->ListBox1->setCurrentIndex(Form1->ListBox1->model()->index(1, 0));
            Form1->ListBox1Click();
            fx->script.confirms = {true};
            Form1->EraseTerm->click();
        }
        // Clearing gives two errors: the results window first cannot read the log, then the button
        // cannot write it, so the second is compared. value() yields an empty string if the
        // message is missing, which fails the comparison without a crash.
        QCOMPARE(errors().value(command == "clear" ? 1 : 0), error.arg(smallDict));
        // A save that replaced the object by a normal file would show here, even if the messages
        // were right.
        QCOMPARE(SpecialFiles::kindOf(path), stays);
        auto after = snapshot(fx->root.path());
        auto expected = before;
        if (command == "delete") {
            // The sound goes with the term; only the list could not be written.
            after.remove("dictionaries/Малый/собака.wav");
            expected.remove("dictionaries/Малый/собака.wav");
        }
        QCOMPARE(after, expected);
        QVERIFY(Form1->isVisible());
    }

    // Files made unreadable while the program runs (as nobody when run by root).
    void unreadableWhileRunning_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addRow("the dictionary, during a test") << "dictionary";
        QTest::addRow("a sound, during a test") << "sound";
    }
    void unreadableWhileRunning()
    {
        RUN_AS_NOBODY_WHEN_ROOT();
        QFETCH(QString, file);
        const QString path =
            file == "dictionary" ? smallDict : QFileInfo(smallDict).path() + "/собака.wav";
        fx->open(smallDict);
        answerRight();
        // Taken while the file can still be read; the second snapshot follows after its rights are
        // back.
        const auto before = snapshot(fx->root.path());
        // An empty set of permissions takes away reading and writing alike.
        QVERIFY(QFile::setPermissions(path, {}));
        Form1->StartSpeed->click();
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        if (file == "dictionary") {
            // The list cannot come back: the dictionary is closed, its file kept.
            QCOMPARE(errors(), QStringList{"Cannot open file " + smallDict + "."});
            // An empty DictFile means that no dictionary is open, so a later edit cannot write a
            // list that was not read back.
            QCOMPARE(Form1->DictFile, QString());
        } else {
            QCOMPARE(fx->script.texts("warning"),
                     QStringList{"Звуковой файл, соответствующий термину собака, не найден!"});
            QCOMPARE(errors(), QStringList{});
            // A missing sound costs one warning only: the test goes on, and both terms are listed
            // again at its end.
            QCOMPARE(Form1->terms(), (QStringList{"кошка", "собака"}));
        }
        auto after = snapshot(fx->root.path());
        // The log may have gained the row of this test, so it is left out on both sides.
        after.remove("home/Top.top");
        auto expected = before;
        expected.remove("home/Top.top");
        QCOMPARE(after, expected);
        QVERIFY(Form1->isVisible());
    }

    // Files gone, or a folder where the program expects a file.
    void missingOrAFolder_data()
    {
        QTest::addColumn<QString>("file");    // relative to the fixture's root
        QTest::addColumn<QString>("replace"); // "gone" or "folder"
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("warning");
        const QString topError = "Cannot open file Top.top.";
        // Each command is tried twice, since a folder in the file's place exists and would pass a
        // mere test for existence.
        for (const char* replace : {"gone", "folder"}) {
            QTest::addRow("Top.top %s, a finished test", replace)
                << "home/Top.top" << replace << "test" << topError << "";
            QTest::addRow("Top.top %s, the results window", replace)
                << "home/Top.top" << replace << "results" << topError << "";
            QTest::addRow("a sound %s, a test", replace)
                << "dictionaries/Малый/собака.wav" << replace << "test"
                << ""
                << "Звуковой файл, соответствующий термину собака, не найден!";
            QTest::addRow("a sound %s, played from the list", replace)
                << "dictionaries/Малый/собака.wav" << replace << "play"
                << ""
                << "Соответствующий звуковой файл не найден! Термин удаляется!";
            QTest::addRow("the dictionary %s, opening it", replace)
                << "dictionaries/Малый/Малый.ttt" << replace << "open"
                << "Cannot open file %1."
                << "";
        }
    }
    void missingOrAFolder()
    {
        QFETCH(QString, file);
        QFETCH(QString, replace);
        QFETCH(QString, command);
        QFETCH(QString, error);
        QFETCH(QString, warning);
        const QString path = fx->root.filePath(file);
        // For "open" the dictionary must not be loaded beforehand, or the empty list checked below
        // would not come from the failed opening.
        if (command != "open")
            fx->open(smallDict);
        QVERIFY(QFile::remove(path));
        if (replace == "folder")
            QVERIFY(QDir().mkdir(path));
        const auto before = snapshot(fx->root.path());

        answerRight();
        if (command == "test") {
            Form1->StartSpeed->click();
        } else if (command == "results") {
            Form1->TopSpeedButton->click();
            // The window still opens, with an empty table, when the log cannot be read.
            QCOMPARE(TopForm->Rows->rowCount(), 0);
        } else if (command == "play") {
            Form1->ListBox1->setCurrentIndex(Form1->ListBox1->model()->index(1, 0));
            Form1->ListBox1Click();
        } else {
            fx->script.opens.push_back(smallDict);
            Form1->OpenSpeed->click();
            // A dictionary that fails to open leaves no terms in the window.
            QCOMPARE(Form1->terms(), QStringList{});
        }
        // Only the row about opening the dictionary has a %1, and arg() on a text without one
        // would print a Qt warning.
        if (error.contains("%1"))
            error = error.arg(smallDict);
        QCOMPARE(errors(), error.isEmpty() ? QStringList{} : QStringList{error});
        QCOMPARE(fx->script.texts("warning"),
                 warning.isEmpty() ? QStringList{} : QStringList{warning});
        auto after = snapshot(fx->root.path());
        auto expected = before;
        // The list is checked by content and then taken out of both snapshots, because dropping
        // the term has rightly rewritten it.
        if (command == "play") {
            // The term leaves the dictionary; whatever stood at its sound's name stays.
            QCOMPARE(LineFile::load(smallDict), QStringList{"кошка"});
            after.remove("dictionaries/Малый/Малый.ttt");
            expected.remove("dictionaries/Малый/Малый.ttt");
        }
        // With the sound missing the log itself is intact, so the result must be its first line.
        // With the log missing, the comparison below shows that no new one is made.
        if (file != "home/Top.top" && command == "test") {
            // The test went on to its end and logged it.
            QVERIFY(LineFile::load(fx->home + "/Top.top")
                        .first()
                        .startsWith(ResultsLog::rowDate(fx->clock.time.date())));
            after.remove("home/Top.top");
            expected.remove("home/Top.top");
        }
        QCOMPARE(after, expected);
        // The lock has to go on the failing paths too, or later results would find the log locked.
        QVERIFY(!QFileInfo::exists(fx->home + "/Top.top.lock"));
        QVERIFY(Form1->isVisible());
    }

    // The recording template gone or empty: adding a term still keeps the
    // dictionary whole, and a complaint, if any, names the template.
    void aBrokenTemplate_data()
    {
        QTest::addColumn<QString>("replace");
        QTest::addRow("gone") << "gone";
        QTest::addRow("empty") << "empty";
        QTest::addRow("a folder") << "folder";
        QTest::addRow("a FIFO") << "fifo";
        QTest::addRow("a link to /dev/zero") << "link to /dev/zero";
        // The file holds 22050 frames, which at 8 frames a second last about 2756 seconds, three
        // quarters of an hour.
        QTest::addRow("at 8 Hz") << "8 Hz";
    }
    void aBrokenTemplate()
    {
        QFETCH(QString, replace);
        const QString nado = fx->home + "/Nado.wav";
        QVERIFY(QFile::remove(nado));
        // Each kind is put where the template was just deleted. "gone" matches no branch and
        // leaves the place empty.
        if (replace == "empty")
            ProgramFixture::writeFile(nado, {});
        else if (replace == "8 Hz")
            SoundFiles::write(nado, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 8,
                              SoundFiles::sine(22050, 1, 0.01, 0.5));
        else if (replace != "gone" && !SpecialFiles::make(replace, nado))
            QSKIP("cannot be made here");
        // Only a bare FIFO can block a reader here, so the other kinds pass an empty path.
        const FifoGuard guard(replace == "fifo" ? nado : QString());
        fx->open(smallDict);
        fx->script.inputs = {QString("мышка")};
        Form1->AddTerm->click();
        // No message at all passes as well; the loop only demands that whatever is shown names the
        // template.
        for (const QString& text : errors() + fx->script.texts("warning"))
            QVERIFY2(text.contains("Nado.wav"), qPrintable(text));
        QCOMPARE(LineFile::load(smallDict), (QStringList{"кошка", "собака", "мышка"}));
        const QString sound = QFileInfo(smallDict).path() + "/мышка.wav";
        // A sound for the new term is not required, but one that was written must load and have a
        // usable sample rate.
        if (QFileInfo::exists(sound))
            QVERIFY(SoundData::load(sound).sampleRate() > 0);
        QVERIFY(Form1->isVisible());
    }
};

// The class with Q_OBJECT stands in a .cpp file, so its generated .moc has to be included below;
// without it the program would not link.
ORFELIK_TEST_MAIN(FaultsTest)
#include "test_faults.moc"
