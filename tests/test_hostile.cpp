/*
 * Drives the main form through its buttons, with scripted answers in place of its dialogs, over
 * damaged dictionaries, odd term names, broken sounds, pasted text, special files and links.
 * Before every data row, init builds a fresh home with one dictionary of one term, and cleanup
 * takes it down. A typical test puts the odd file in place, takes a snapshot of the folder tree,
 * clicks, and then compares the messages, the lines of the dictionary file and a second snapshot.
 * Answers have to be queued in the fixture's script before the click that needs them, because a
 * click returns only when its handler is done. Messages pile up over a test, so later checks count
 * the earlier ones too.
 */
#include "TestMain.h"
#include "support/Files.h"
#include "support/ProgramFixture.h"

#include "media/SoundData.h"
#include "media/SoundPlayer.h"
#include "store/Failure.h"
#include "store/ResultsLog.h"
#include "ui/Dialogs.h"
#include "ui/Handler.h"
#include "ui/InputBox.h"

#include <QClipboard>
#include <QLineEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTimer>
#include <QToolButton>

namespace {

// The full size is reserved first, so the appending loop does not reallocate; zero times gives an
// empty array.
QByteArray repeated(const QByteArray& piece, int times)
{
    QByteArray bytes;
    bytes.reserve(piece.size() * times);
    for (int i = 0; i < times; ++i)
        bytes += piece;
    return bytes;
}

// The seed is fixed, so each run gets the same bytes and a failing row can be repeated. Without
// NULs, each zero byte becomes 1: a NUL ends the text of a dictionary and would leave most of the
// garbage unread.
QByteArray garbage(int size, bool withNul)
{
    QRandomGenerator random(20240512);
    // The bytes may start uninitialized because the loop below writes each of them.
    QByteArray bytes(size, Qt::Uninitialized);
    for (char& c : bytes) {
        c = char(random.bounded(256));
        if (!withNul && c == 0)
            c = 1;
    }
    return bytes;
}

// Builds the 44 bytes in front of 16-bit PCM samples. Both sizes are written as given and not
// checked against the data that follows, so a row can make the header lie. An honest header has a
// riffSize of 36 + dataSize: the 44 bytes less the first 8, plus the samples.
QByteArray wavHeader(quint32 riffSize, quint16 channels, quint32 rate, quint32 dataSize)
{
    QByteArray h;
    // Copies the number as it lies in memory, which on a little-endian machine is the byte order
    // WAV asks for.
    auto u32 = [&](quint32 v) { h.append(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](quint16 v) { h.append(reinterpret_cast<const char*>(&v), 2); };
    h += "RIFF";
    u32(riffSize);
    h += "WAVEfmt ";
    u32(16);
    u16(1); // PCM
    u16(channels);
    u32(rate);
    // Bytes per second and, in the next field, bytes per frame, at two bytes a sample: 22050 Hz
    // with one channel gives 44100 and 2. With 0 channels or a rate of 0 they come out as 0 too,
    // so those rows are odd in more than one field.
    u32(rate * channels * 2);
    u16(quint16(channels * 2));
    u16(16);
    h += "data";
    u32(dataSize);
    return h;
}

} // namespace

// Files a user, a copy or a disk may leave in the home folder: each gives the
// program's message or a clear error, touches nothing outside the program's
// folders, and loses nothing but what the program's rules drop.
class HostileTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ProgramFixture> fx;
    QString folder; // the dictionary folder "Слова"
    QString dictFile;

    // The path is queued before the click, since the open dialog asks for it while click() is
    // still running.
    void openThroughTheButton(const QString& path)
    {
        fx->script.opens.push_back(path);
        Form1->OpenSpeed->click();
    }
    // Setting the current index from code emits no click signal, so the list's click handler is
    // called by hand. The row has to exist in the list.
    void select(int row)
    {
        Form1->ListBox1->setCurrentIndex(Form1->ListBox1->model()->index(row, 0));
        Form1->ListBox1Click();
    }
    // Holds each error shown since init, in order; nothing clears the list between the steps of a
    // test. The warnings below work the same way.
    QStringList errors() const { return fx->script.texts("error"); }
    QStringList warnings() const { return fx->script.texts("warning"); }

private slots:
    // Runs before each data row, so no row sees files left by another. The folder "outside" stands
    // beside "dictionaries" under the root, which makes it "../../outside" as seen from the
    // dictionary folder.
    void init()
    {
        fx = std::make_unique<ProgramFixture>();
        dictFile = fx->makeDictionary("Слова", {"кошка"});
        folder = QFileInfo(dictFile).path();
        QDir().mkpath(fx->root.filePath("outside"));
        ProgramFixture::writeSound(fx->root.filePath("outside/чужой.wav"));
    }
    // Also runs after a row that failed or was skipped, so the old fixture is gone before init
    // makes the next one.
    void cleanup() { fx.reset(); }

    // A count of -1 means that the number, width and first of the terms are not checked, as for
    // garbage, where they depend on the random bytes.
    void dictionaries_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("count");     // terms shown
        QTest::addColumn<int>("longest");   // characters of the longest term
        QTest::addColumn<QString>("first"); // the first term, when it is plain text

        const QByteArray a4095 = repeated("\xE0", 4095); // "а"
        QTest::addRow("lines of 4095 characters")
            << repeated(a4095 + "\r\n", 3) << 3 << 4095 << QString(4095, u'а');
        QTest::addRow("a line of 100,000 characters") << repeated("\xE0", 100000) + "\r\n"
                                                      << 1 << 100000 << QString(100000, u'а');
        QTest::addRow("binary garbage") << garbage(65536, false) << -1 << -1 << QString();
        QTest::addRow("binary garbage with NULs") << garbage(65536, true) << -1 << -1 << QString();
        // The length is passed because a QByteArray made from a bare literal would end at the NUL.
        // Of the 11 bytes, only the 5 before the NUL count: "кот" and its break, so one term of 3
        // characters.
        QTest::addRow("a NUL in the middle")
            << QByteArray("\xEA\xEE\xF2\r\n\0\xEF\xB8\xF1\r\n", 11) << 1 << 3 << "кот";
        // Five breaks, so five empty terms: CR LF, CR LF, LF, CR, CR. Only a CR followed directly
        // by an LF counts as one break.
        QTest::addRow("only line breaks") << QByteArray("\r\n\r\n\n\r\r") << 5 << 0 << "";
        QTest::addRow("nothing") << QByteArray() << 0 << 0 << QString();
        QByteArray million;
        // The numbers run from 0 to 999999, so the longest terms are the five letters and six
        // digits, 11 characters, and the first is "слово0".
        for (int i = 0; i < 1000000; ++i)
            million += "\xF1\xEB\xEE\xE2\xEE" + QByteArray::number(i) + "\r\n";
        QTest::addRow("1,000,000 terms") << million << 1000000 << 11 << "слово0";
        // Nothing is trimmed or dropped on opening: the longest of the five is "лес..." with 6
        // characters, and the blanks in front of "  лес" count.
        QTest::addRow("names that are no file names")
            << QByteArray("a/b\r\n..\r\n  \xEB\xE5\xF1\r\n\xEB\xE5\xF1...\r\n../x\r\n") << 5 << 6
            << "a/b";
    }
    void dictionaries()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, count);
        QFETCH(int, longest);
        QFETCH(QString, first);
        ProgramFixture::writeFile(dictFile, bytes);
        // Taken after the hostile bytes are written, so that any difference found later comes from
        // opening the dictionary.
        const auto before = snapshot(fx->root.path());
        openThroughTheButton(dictFile);
        QCOMPARE(errors(), QStringList{});
        const QStringList terms = Form1->terms();
        if (count >= 0) {
            QCOMPARE(terms.size(), count);
            int widest = 0;
            for (const QString& term : terms)
                widest = std::max(widest, int(term.size()));
            QCOMPARE(widest, longest);
            // An empty dictionary has no first term, and first() on an empty list is not allowed.
            if (count > 0)
                QCOMPARE(terms.first(), first);
        }
        // Checked for the garbage rows as well: whatever the bytes, no term may hold a break or a
        // NUL, as it would be torn or cut when written back as a line.
        for (const QString& term : terms)
            QVERIFY(!term.contains(u'\r') && !term.contains(u'\n') && !term.contains(QChar(0)));
        QCOMPARE(Form1->expanded(), true);
        QCOMPARE(snapshot(fx->root.path()), before); // opening writes nothing
        // Paints at once instead of later from the event loop, so very long or odd terms are
        // really drawn within this test.
        Form1->repaint();
    }

    // Terms whose sound names are paths, or differ from another's only in
    // blanks and dots. A path is looked up only by its exact name (sound names
    // are matched without regard to case only inside the dictionary folder), and
    // deleting a term removes only a sound in the dictionary folder with its name.
    void termNames_data()
    {
        QTest::addColumn<QString>("term");
        QTest::addColumn<QString>("sound"); // where its sound lies, from the dictionary folder
        QTest::addColumn<bool>("plays");
        QTest::addColumn<bool>("removed"); // whether deleting the term removes that sound
        // The sound does stand where folder, term and ".wav" lead, at outside/чужой.wav under the
        // root, and the row still expects it neither played nor removed.
        QTest::addRow("a path up") << "../../outside/чужой"
                                   << "../../outside/чужой.wav" << false << false;
        QTest::addRow("a path up, exact name") << "../../outside/чужой"
                                               << "../../outside/чужой.Wav" << false << false;
        QTest::addRow("a path down") << "a/b"
                                     << "a/b.wav" << false << false;
        // A term of dots only is still a plain name once the extension is added: ".." + ".wav"
        // gives "...wav", a file inside the dictionary folder.
        QTest::addRow("two dots") << ".."
                                  << "...wav" << true << true;
        // Differs from the first term, "кошка", only by its blanks. If they were trimmed, the
        // sound of the other term would be played and deleted.
        QTest::addRow("leading blanks") << "  кошка"
                                        << "  кошка.wav" << true << true;
        QTest::addRow("trailing dots") << "кошка.."
                                       << "кошка...wav" << true << true;
    }
    // The tested term is row 1, behind "кошка", whose own sound must survive. Each way the term
    // ends up out of the dictionary: a playable one is deleted with the button, and one without a
    // sound is dropped as soon as it is selected.
    void termNames()
    {
        QFETCH(QString, term);
        QFETCH(QString, sound);
        QFETCH(bool, plays);
        QFETCH(bool, removed);
        // Resolves the "..", so the path can be compared with the player's absolute path and found
        // among the snapshot's entries: "<folder>/../../outside/чужой.wav" becomes
        // "outside/чужой.wav" under the root.
        const QString soundPath = QDir::cleanPath(folder + '/' + sound);
        QDir().mkpath(QFileInfo(soundPath).path());
        // The 999 frames identify this sound when it plays: 999 * 1000 / 22050 is 45 in whole
        // numbers, and the player's length is compared with that.
        ProgramFixture::writeSound(soundPath, 999);
        LineFile::save(dictFile, {"кошка", term});
        auto before = snapshot(fx->root.path());
        openThroughTheButton(dictFile);

        select(1);
        if (plays) {
            QCOMPARE(warnings(), QStringList{});
            QCOMPARE(QFileInfo(Form1->MediaPlayer->fileName()).absoluteFilePath(), soundPath);
            QCOMPARE(Form1->MediaPlayer->length(), 999 * 1000 / 22050);
            fx->script.confirms = {true};
            Form1->EraseTerm->click();
        } else {
            QCOMPARE(warnings(),
                     QStringList{"Соответствующий звуковой файл не найден! Термин удаляется!"});
        }
        QCOMPARE(errors(), QStringList{});
        QCOMPARE(LineFile::load(dictFile), QStringList{"кошка"});
        // The dictionary file loses a line in every row, so it is taken out of both snapshots. The
        // sound leaves the expected one only where deleting the term should remove it; any other
        // change in the tree fails the comparison.
        before.remove("dictionaries/Слова/Слова.ttt");
        if (removed)
            before.remove(QDir(fx->root.path()).relativeFilePath(soundPath));
        auto after = snapshot(fx->root.path());
        after.remove("dictionaries/Слова/Слова.ttt");
        QCOMPARE(after, before);
        QVERIFY(QFileInfo::exists(folder + "/кошка.wav"));
    }

    // Broken sounds, played from the list and in a test. A sound that cannot
    // be opened takes its term out of the dictionary (list) or counts as
    // answered (test); the file itself is never changed.
    void sounds_data()
    {
        QTest::addColumn<QByteArray>("bytes"); // "<folder>" makes a folder
        QTest::addColumn<bool>("plays");
        const QByteArray good =
            ProgramFixture::readFile(QFINDTESTDATA("../assets/demo/Пример/корова.wav"));
        // Makes sure the demo sound was found and is long enough that its first half reaches past
        // the header into the samples, while the first 30 bytes end inside the header.
        QVERIFY(good.size() > 2000);
        QTest::addRow("truncated in the data") << good.left(good.size() / 2) << true;
        QTest::addRow("truncated in the header") << good.left(30) << false;
        QTest::addRow("zero length") << QByteArray() << false;
        // The header claims almost 4 GB, and 2000 bytes follow. The sound is expected to play with
        // what is there, so the claimed size cannot be taken as the amount to read or allocate.
        QTest::addRow("absurd sizes in the header")
            << wavHeader(0xFFFFFFF0u, 1, 22050, 0xFFFFFFF0u) + QByteArray(2000, '\x10') << true;
        // A correct header with no samples: 36 is the header's size less its first 8 bytes. An
        // empty sound still counts as one that opens.
        QTest::addRow("no frames") << wavHeader(36, 1, 22050, 0) << true;
        // One frame takes 1000 * 2 = 2000 bytes, so the 4000 bytes hold just two frames.
        QTest::addRow("a thousand channels")
            << wavHeader(36 + 2000 * 2, 1000, 22050, 2000 * 2) + QByteArray(4000, '\x10') << true;
        // With no channels a frame has no bytes, so the number of frames would be a division by
        // zero; the sound is refused instead. A rate of 0, in the next row, does the same to the
        // length in time.
        QTest::addRow("no channels")
            << wavHeader(36 + 2000, 0, 22050, 2000) + QByteArray(2000, 1) << false;
        QTest::addRow("sample rate 0")
            << wavHeader(36 + 2000, 1, 0, 2000) + QByteArray(2000, 1) << false;
        QTest::addRow("plain text") << QByteArray("кошка\r\n") << false;
        QTest::addRow("binary garbage") << garbage(8000, true) << false;
        // One second of data at 22050 Hz, said to be far slower.
        QTest::addRow("sample rate 8 Hz")
            << wavHeader(36 + 44100, 1, 8, 44100) + QByteArray(44100, 1) << false;
        // 44100 bytes are 22050 frames of two bytes. At 1 Hz they would last 22050 seconds, over
        // six hours, and at the 8 Hz of the row above about 46 minutes; both are refused.
        QTest::addRow("sample rate 1 Hz")
            << wavHeader(36 + 44100, 1, 1, 44100) + QByteArray(44100, 1) << false;
        QTest::addRow("a folder") << QByteArray("<folder>") << false;
        QTest::addRow("a FIFO") << QByteArray("<fifo>") << false;
        QTest::addRow("a socket") << QByteArray("<socket>") << false;
        // Reading /dev/zero has no end, so the row can finish only if the link is turned down
        // without reading it to the end.
        QTest::addRow("a link to /dev/zero") << QByteArray("<link to /dev/zero>") << false;
    }
    // Meets the broken sound twice, with different outcomes. In the test run a sound that cannot
    // be opened gives a warning and the term stays; selecting the term in the list gives a second
    // warning and drops it from the dictionary.
    void sounds()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, plays);
        const QString sound = folder + "/кошка.wav";
        // The fixture already put a sound here, and a special file or link can only be made where
        // nothing stands.
        QFile::remove(sound);
        if (bytes.startsWith('<')) {
            // Strips the angle brackets, so "<fifo>" asks for "fifo". A system or account that
            // cannot make such a file skips the row instead of failing it.
            if (!SpecialFiles::make(QString(bytes.sliced(1).chopped(1)), sound))
                QSKIP("cannot be made here");
        } else {
            ProgramFixture::writeFile(sound, bytes);
        }
        // Opening a FIFO to read normally waits until somebody writes to it. The guard gets the
        // path in the FIFO row only, an empty one otherwise, and lives to the end of the test, so
        // it spans both the test run and the selection.
        const FifoGuard guard(bytes == "<fifo>" ? sound : QString());
        LineFile::save(dictFile, {"кошка", "собака"});
        ProgramFixture::writeSound(folder + "/собака.wav");
        openThroughTheButton(dictFile);
        const auto before = snapshot(fx->root.path());

        // In a test, always answered right.
        fx->script.answerDictation([this] { return fx->lastPlayed(); }, [] { return "Иван"; });
        Form1->StartSpeed->click();
        QCOMPARE(errors(), QStringList{});
        QCOMPARE(warnings(),
                 plays ? QStringList{}
                       : QStringList{"Звуковой файл, соответствующий термину кошка, не найден!"});
        // The run went through to its end in spite of the broken sound, and left one row of
        // results.
        QCOMPARE(LineFile::load(fx->home + "/Top.top").size(), 1);
        QCOMPARE(Form1->terms(), (QStringList{"кошка", "собака"}));

        select(0);
        // Two, because the warning from the test run is still in the list and the selection adds
        // its own.
        QCOMPARE(warnings().size(), plays ? 0 : 2);
        const QStringList kept = plays ? QStringList{"кошка", "собака"} : QStringList{"собака"};
        QCOMPARE(LineFile::load(dictFile), kept);
        auto after = snapshot(fx->root.path());
        auto expected = before;
        // The results and the dictionary are the two files allowed to change, so they leave both
        // copies. The comparison then covers the rest of the tree, the broken sound included.
        for (auto* entries : {&after, &expected}) {
            entries->remove("home/Top.top");
            entries->remove("dictionaries/Слова/Слова.ttt");
        }
        QCOMPARE(after, expected);
        QVERIFY(Form1->isVisible());
    }

    // Lines pasted into the real input box through the clipboard, as a term of
    // the add command and as the learner's name. A line copied with its line
    // break is kept without it; a paste with a break or a NUL inside is
    // refused, so no file ever gets a torn line.
    void pastes_data()
    {
        QTest::addColumn<QString>("prompt"); // "term" or "name"
        QTest::addColumn<QString>("paste");
        QTest::addColumn<QString>("kept"); // what the file holds; empty when refused
        QTest::addRow("a term with its CR LF") << "term"
                                               << "собака\r\n"
                                               << "собака";
        QTest::addRow("a term with its LF") << "term"
                                            << "собака\n"
                                            << "собака";
        // The paste is refused as a whole; not even its first line is taken as the term.
        QTest::addRow("two terms") << "term"
                                   << "собака\r\nмышь\r\n"
                                   << "";
        QTest::addRow("a term with a NUL") << "term" << (QString("соба") + QChar(0) + "ка") << "";
        // Windows-1251 has no code for this character, so it could not be written to a dictionary
        // in that encoding.
        QTest::addRow("an emoji") << "term"
                                  << "🐈"
                                  << "";
        // Names in the results are padded with blanks to ten characters: "Иван" gets six. After a
        // refused paste the row holds "Полиглот" and two blanks.
        QTest::addRow("a name with its LF") << "name"
                                            << "Иван\n"
                                            << "Иван      ";
        QTest::addRow("a name with a break inside") << "name"
                                                    << "Ив\r\nан"
                                                    << "Полиглот  ";
        QTest::addRow("a name with a NUL")
            << "name" << (QString("Ив") + QChar(0) + "ан") << "Полиглот  ";
    }
    // Only the box under test is the real one. The callback recognizes it by its prompt, opens a
    // true InputBox, and has the clipboard and keystrokes sent into it; other dialogs stay
    // scripted.
    void pastes()
    {
        QFETCH(QString, prompt);
        QFETCH(QString, paste);
        QFETCH(QString, kept);
        const QString asked = prompt == "term" ? "Введите термин:" : "Ваше имя, филолог.";
        fx->script.answer =
            [&](const ScriptedDialogs::Call& call) -> std::optional<ScriptedDialogs::Reply> {
            // A run started for the name also asks for the dictated words, which are answered here
            // so that it can reach its end and write the results.
            if (call.text == "Введи,дружок,услышанное слово")
                return ScriptedDialogs::Reply::ok(fx->lastPlayed());
            if (call.text != asked)
                return std::nullopt;
            // Has to be queued before the box opens, because inputBox() below blocks until the box
            // closes. The timer fires in the box's own event loop, when the box is the active
            // modal window. The captured references stay valid, since inputBox() returns before
            // they go out of scope.
            QTimer::singleShot(0, [&] {
                auto* box = qobject_cast<InputBox*>(QApplication::activeModalWidget());
                QVERIFY(box);
                QGuiApplication::clipboard()->setText(paste);
                QTest::keyClick(box->edit(), Qt::Key_V, Qt::ControlModifier);
                // Return closes the box whether or not the paste was taken; without it inputBox()
                // would never return.
                QTest::keyClick(box->edit(), Qt::Key_Return);
            });
            CountingBeeper refusals;
            return ScriptedDialogs::Reply::ok(
                QtDialogs(refusals).inputBox(call.caption, call.text, call.value));
        };
        // Adding a term also asks for its sound. The script makes a take by pressing and releasing
        // the record button, then leaves with OK, as the modal window would otherwise wait for a
        // user.
        fx->script.modal["RecForm"] = [](QDialog& window) {
            QTest::mousePress(window.findChild<QPushButton*>("RecButton"), Qt::LeftButton);
            QTest::mouseRelease(window.findChild<QPushButton*>("RecButton"), Qt::LeftButton);
            window.findChild<QPushButton*>("OKButton")->click();
        };
        openThroughTheButton(dictFile);
        // A row already in the results shows that the new one goes in front of it and that the old
        // bytes stay as they were.
        const QByteArray log = LineFile::encode(
            {ResultsLog::makeRow("01.02.2024", "Пётр", 3, 1, "/x/Звери.ttt")}); // an older row
        ProgramFixture::writeFile(fx->home + "/Top.top", log);
        if (prompt == "term")
            Form1->AddTerm->click();
        else
            Form1->StartSpeed->click();
        QCOMPARE(errors(), QStringList{});

        if (prompt == "term") {
            const QStringList terms =
                kept.isEmpty() ? QStringList{"кошка"} : QStringList{"кошка", kept};
            QCOMPARE(LineFile::load(dictFile), terms);
            // Compares the raw bytes too, since load() stops at a NUL and would not show what lies
            // behind it.
            QCOMPARE(ProgramFixture::readFile(dictFile), LineFile::encode(terms));
            QStringList sounds;
            for (const QString& term : terms)
                sounds << term + ".wav";
            sounds << "Слова.ttt";
            sounds.sort();
            // Lists hidden files as well, so a temporary file left behind under a dot name would
            // be found. The expected names are sorted because entryList gives them by name.
            QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name), sounds);
        } else {
            const QStringList rows = LineFile::load(fx->home + "/Top.top");
            QCOMPARE(rows.size(), 2);
            // A row starts with the date and a blank; the ten characters after that blank are the
            // padded name.
            QCOMPARE(rows.first().mid(rows.first().indexOf(u' ') + 1, 10), kept);
            QCOMPARE(ProgramFixture::readFile(fx->home + "/Top.top"),
                     LineFile::encode({rows.first()}) + log);
        }
    }

    // Opening what is no dictionary file: a clear error at once, and the
    // dictionary that was open stays whole: its list, its file and its folder,
    // so that the next delete and add work on it and on nothing else.
    void openingWhatIsNoDictionary_data()
    {
        QTest::addColumn<QString>("kind"); // SpecialFiles::make; "" for nothing there
        QTest::addRow("nothing there") << "";
        QTest::addRow("a folder") << "folder";
        QTest::addRow("a FIFO") << "fifo";
        QTest::addRow("a socket") << "socket";
        // Not /dev/zero: without the check, reading it would never end.
        QTest::addRow("a link to /dev/null") << "link to /dev/null";
        // One byte over the bound. The file is sparse, so it has that size without filling the
        // disk.
        QTest::addRow("a file larger than any dictionary")
            << QString("sparse %1").arg(LineFile::maxFileBytes + 1);
    }
    void openingWhatIsNoDictionary()
    {
        QFETCH(QString, kind);
        const QString other = fx->dictionaries + "/Другие";
        QVERIFY(QDir().mkpath(other));
        const QString failed = other + "/Другие.ttt";
        if (!kind.isEmpty() && !SpecialFiles::make(kind, failed))
            QSKIP("cannot be made here");
        // Has the same name as the sound of a term in the open dictionary. If the failed open had
        // switched the folder, deleting "кошка" below would remove this one.
        ProgramFixture::writeSound(other + "/кошка.wav");
        LineFile::save(dictFile, {"кошка", "собака"});
        ProgramFixture::writeSound(folder + "/собака.wav");
        openThroughTheButton(dictFile);
        const auto before = snapshot(fx->dictionaries);
        // A separate snapshot of the second folder, because the delete and add at the end rightly
        // change the first, which the wider snapshot also covers.
        const auto otherBefore = snapshot(other);

        const FifoGuard guard(kind == "fifo" ? failed : QString());
        openThroughTheButton(failed);
        // A file over the bound gets its own message. The form adds the full stop: the failures
        // thrown by LineFile have none.
        QCOMPARE(errors(),
                 QStringList{(kind.startsWith("sparse") ? "File " + failed + " is too large"
                                                        : "Cannot open file " + failed) +
                             "."});
        // The failed open leaves the form collapsed, while the path, folder and terms are still
        // those of the dictionary opened before.
        QCOMPARE(Form1->expanded(), false);
        QCOMPARE(Form1->DictFile, dictFile);
        QCOMPARE(Form1->DictDir, folder);
        QCOMPARE(Form1->terms(), (QStringList{"кошка", "собака"}));
        QCOMPARE(snapshot(fx->dictionaries), before);

        // The open dialog comes up with the dictionary still open.
        fx->script.opens.push_back(std::nullopt);
        Form1->OpenSpeed->click();
        QCOMPARE(fx->script.calls.back().value, dictFile);
        QCOMPARE(Form1->expanded(), true);
        select(0);
        fx->script.confirms = {true};
        Form1->EraseTerm->click();
        fx->script.inputs = {QString("мышка")};
        Form1->AddTerm->click();
        // Still the one error of the failed open; the delete and the add brought no other.
        QCOMPARE(errors().size(), 1);
        QCOMPARE(LineFile::load(dictFile), (QStringList{"собака", "мышка"}));
        QVERIFY(!QFileInfo::exists(folder + "/кошка.wav"));
        QCOMPARE(snapshot(other), otherBefore);
    }

    // A dictionary opened through a link: its sounds are the ones beside the
    // file the link leads to, and its edits go there.
    void aDictionaryOpenedThroughALink_data()
    {
        QTest::addColumn<QString>("link");   // from the fixture's root
        QTest::addColumn<QString>("target"); // as the link holds it
        QTest::addRow("a link in another folder") << "outside/Слова.ttt"
                                                  << "../dictionaries/Слова/Слова.ttt";
        QTest::addRow("a link by another name") << "outside/мой.ttt"
                                                << "../dictionaries/Слова/Слова.ttt";
        QTest::addRow("an absolute link") << "outside/Слова.ttt"
                                          << "<root>/dictionaries/Слова/Слова.ttt";
        // Takes two steps to the dictionary: this link leads to outside/link.ttt, which the test
        // makes first. A relative target counts from the folder the link is in.
        QTest::addRow("a link to a link") << "outside/дальше.ttt"
                                          << "../outside/link.ttt";
        // Here the folder is the link and the file in it is a regular one. The empty target tells
        // the test to link the folder instead of a file.
        QTest::addRow("a linked folder") << "outside/папка/Слова.ttt"
                                         << "";
    }
    void aDictionaryOpenedThroughALink()
    {
        QFETCH(QString, link);
        QFETCH(QString, target);
        // The fixture's root is known only at run time, so the absolute row carries a placeholder
        // for it.
        target.replace("<root>", fx->root.path());
        const QString path = fx->root.filePath(link);
        if (target.isEmpty()) {
            QVERIFY(QFile::link(folder, fx->root.filePath("outside/папка")));
        } else {
            if (target.contains("outside/link.ttt"))
                QVERIFY(QFile::link("../dictionaries/Слова/Слова.ttt",
                                    fx->root.filePath("outside/link.ttt")));
            QVERIFY(QFile::link(target, path));
        }
        LineFile::save(dictFile, {"кошка", "собака"});
        ProgramFixture::writeSound(folder + "/собака.wav", 999);

        openThroughTheButton(path);
        QCOMPARE(errors(), QStringList{});
        // The two paths are kept differently: DictFile stays as the user chose it, link included,
        // while DictDir is the real folder the sounds are in. The length of 45 below shows that
        // the sound came from there.
        QCOMPARE(Form1->DictFile, path);
        QCOMPARE(Form1->DictDir, folder);
        select(1);
        QCOMPARE(warnings(), QStringList{});
        QCOMPARE(Form1->MediaPlayer->length(), 999 * 1000 / 22050);
        fx->script.inputs = {QString("мышка")};
        Form1->AddTerm->click();
        select(0);
        fx->script.confirms = {true};
        Form1->EraseTerm->click();
        QCOMPARE(errors(), QStringList{});
        QCOMPARE(warnings(), QStringList{});
        QCOMPARE(LineFile::load(dictFile), (QStringList{"собака", "мышка"}));
        QVERIFY(!QFileInfo::exists(folder + "/кошка.wav"));
        // Saving has to write to the link's target and leave the link in place. With a linked
        // folder the path itself is a regular file, so that row is exempt.
        QVERIFY(QFileInfo(path).isSymLink() || target.isEmpty());
    }

    // Memory that runs out anyway is named in the platform's words.
    void memoryRunningOutIsNamedPlainly()
    {
        // runHandler has to catch the exception and show it as a message; an exception let out of
        // a handler into Qt's event loop would end the program.
        runHandler(fx->dialogs, [] { throw std::bad_alloc(); });
        QCOMPARE(errors(), QStringList{"Out of memory."});
        QVERIFY(Form1->isVisible());
    }

    // A term's sound that is a link to a file outside the dictionary folder.
    void aLinkedSoundIsPlayedButNeverWrittenThrough_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addRow("play, then delete the term") << "delete";
        QTest::addRow("record over it") << "record";
    }
    void aLinkedSoundIsPlayedButNeverWrittenThrough()
    {
        QFETCH(QString, action);
        const QString target = fx->root.filePath("outside/чужой.wav");
        const QString link = folder + "/кошка.wav";
        // A link cannot be created over an existing file, so the fixture's sound goes first.
        QVERIFY(QFile::remove(link));
        QVERIFY(QFile::link(target, link));
        const QByteArray outside = ProgramFixture::readFile(target);
        openThroughTheButton(dictFile);
        select(0);
        QCOMPARE(warnings(), QStringList{});
        QVERIFY(Form1->MediaPlayer->length() > 0);

        if (action == "delete") {
            fx->script.confirms = {true};
            Form1->EraseTerm->click();
            QCOMPARE(LineFile::load(dictFile), QStringList{});
            // Both checks are needed: exists() follows a link and is also false for a dangling
            // one, while isSymLink() tells whether the link itself is still there.
            QVERIFY(!QFileInfo(link).exists() && !QFileInfo(link).isSymLink());
        } else {
            // What the recorder does with a take: record on the player, save.
            FakeAudioDevice device;
            device.setCaptureFrames(SoundFiles::sine(4000, 1, 0.03, 0.4));
            SoundPlayer player(device);
            player.setFileName(link);
            player.open();
            player.record();
            player.seekToStart();
            // Saving puts a regular file of its own in the place of the link. Writing through the
            // link would change the file outside, whose bytes are compared at the end.
            player.save();
            const QFileInfo saved(link);
            QVERIFY(!saved.isSymLink());
            QVERIFY(saved.isFile());
            QCOMPARE(SoundData::load(link).frames(), 4000);
            // Two files, the dictionary and the new sound, so no temporary file of the save stays
            // behind, not even a hidden one.
            QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), 2);
        }
        QCOMPARE(errors(), QStringList{});
        QCOMPARE(ProgramFixture::readFile(target), outside);
    }

    // A recording saved where a folder stands, or into a folder gone: a clear
    // error, and nothing changed.
    void aRecordingThatCannotBeSaved_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kind"); // what stands there, see SpecialFiles::make
        QTest::addRow("a folder in its place") << "папка.wav"
                                               << "folder";
        QTest::addRow("a folder that is not there") << "нет/кошка.wav"
                                                    << "";
        QTest::addRow("a FIFO in its place") << "труба.wav"
                                             << "fifo";
        QTest::addRow("a socket in its place") << "гнездо.wav"
                                               << "socket";
        QTest::addRow("a device in its place") << "устройство.wav"
                                               << "device";
    }
    void aRecordingThatCannotBeSaved()
    {
        QFETCH(QString, name);
        QFETCH(QString, kind);
        if (!kind.isEmpty() && !SpecialFiles::make(kind, folder + '/' + name))
            QSKIP("cannot be made here");
        FakeAudioDevice device;
        SoundPlayer player(device);
        // The player first opens a good sound, so that it has something to save. Only then is its
        // file name turned to the place where saving must fail.
        player.setFileName(folder + "/кошка.wav");
        player.open();
        const auto before = snapshot(fx->root.path());
        player.setFileName(folder + '/' + name);
        // Saved twice: here for the type of the exception, below for its text. The second call
        // also shows that a failed save leaves the player able to try again and fail the same way.
        QVERIFY_THROWS_EXCEPTION(Failure, player.save());
        try {
            player.save();
        } catch (const Failure& error) {
            // Only the start is compared, as the reason after the colon differs from row to row.
            QVERIFY2(
                error.message().startsWith("Cannot save sound file " + folder + '/' + name + ": "),
                qPrintable(error.message()));
        }
        QCOMPARE(snapshot(fx->root.path()), before);
    }
};

// The test class is defined in a .cpp file, so the moc output is included below; without it the
// code behind Q_OBJECT would be missing at link time.
ORFELIK_TEST_MAIN(HostileTest)
#include "test_hostile.moc"
