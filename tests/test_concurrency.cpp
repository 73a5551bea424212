#include "TestMain.h"
#include "support/EscapedFailures.h"
#include "support/ProgramFixture.h"
#include "support/TestCopies.h"

#include "app/Application.h"
#include "store/ErrorRecord.h"
#include "store/Failure.h"
#include "store/FileLock.h"
#include "store/ResultsLog.h"
#include "ui/Vic.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QLabel>
#include <QLockFile>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QToolButton>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

// Two copies of the program sharing one home folder. The copies are this very
// test program started again with a driver's arguments: the whole program on
// scripted dialogs and instant sound, doing many commands in a row.
namespace Driver {

constexpr int terms = 3;
const QDate day(2024, 5, 12);

QStringList dictionaryTerms(const QString& tag)
{
    QStringList list;
    for (int i = 0; i < terms; ++i)
        list << QString("%1слово%2").arg(tag).arg(i);
    return list;
}

// What a copy that edits the dictionary `tag` leaves in it.
QStringList editedTerms(const QString& tag, int count)
{
    QStringList list = dictionaryTerms(tag);
    for (int i = 0; i < count; ++i) {
        list << QString("%1новое%2").arg(tag).arg(i);
        if (i % 2 == 1)
            list.removeFirst();
    }
    return list;
}

struct Copy {
    ScriptedDialogs script;
    CountingBeeper beeps;
    FixedClock clock;
    Program program{{.makeAudio =
                         [] {
                             auto device = std::make_unique<FakeAudioDevice>();
                             device->setInstantPlayback(true);
                             return device;
                         },
                     .dialogs = script,
                     .beeper = beeps,
                     .clock = clock}};
    std::optional<NamedWindows> named;
    // Says it is ready in the working folder, then waits for the others: all
    // copies begin their commands together, once the start file is there
    // (".start" in the working folder, or CLASS_START: a network file system
    // may take many seconds to show a file another computer made).
    Copy(const QString& tag)
    {
        program.start();
        named.emplace(program);
        showFirst();
        ProgramFixture::writeFile(".ready-" + tag, {});
        // Whoever started it lets every copy go at once, however long the
        // others take to get ready on a busy machine: it waits as long as
        // that one is there. (It never lists the shared folder meanwhile:
        // sshfs would then keep the log's size as it was for many seconds.)
        const QString start = qEnvironmentVariable("CLASS_START", ".start");
        const pid_t parent = ::getppid();
        while (!QFileInfo::exists(start) && ::getppid() == parent)
            QThread::msleep(2);
    }
    // What the computer shows before the class begins, as CLASS_FIRST asks:
    // "results" the results window, "clear" the same with the log cleared, a
    // dictionary's path that dictionary open with its hard words shown. Each
    // reads its files as they stand then, as a class's computers do.
    void showFirst()
    {
        const QString first = qEnvironmentVariable("CLASS_FIRST");
        if (first == "results" || first == "clear") {
            if (first == "clear")
                script.modal["TopForm"] = [](QDialog& window) {
                    window.findChild<QPushButton*>("ClearButton")->click();
                    window.close();
                };
            Form1->N15Click();
            script.modal.erase("TopForm");
        } else if (!first.isEmpty()) {
            const QString home = QDir::currentPath();
            script.opens.push_back(first);
            Form1->N11Click();
            Form1->HardWordsClick();
            QDir::setCurrent(home);
        }
    }
    bool failed() const
    {
        for (const QString& error : script.texts("error"))
            std::fprintf(stderr, "error: %s\n", qPrintable(error));
        return !script.texts("error").isEmpty();
    }
};

// Finishes `count` tests on the dictionary `tag`, the learner named tag + i.
int dictations(const QString& tag, int count)
{
    Copy copy(tag);
    const QString dictFile = QDir::current().filePath(tag + '/' + tag + ".ttt");
    copy.clock.time.setDate(day);
    int round = 0;
    copy.script.answerDictation(
        [] { return QFileInfo(Form1->MediaPlayer->fileName()).completeBaseName(); },
        [&] { return tag + QString::number(round); });
    for (round = 0; round < count; ++round) {
        // A finished test leaves the window collapsed: the learner opens the
        // dictionary again for the next one.
        copy.script.opens.push_back(dictFile);
        Form1->OpenSpeed->click();
        if (!Form1->StartSpeed->isEnabled())
            return 2;
        Form1->StartSpeed->click();
        if (copy.failed())
            return 1;
        // A moment between tests lets the other copy in: one waiting for the
        // log's lock sleeps 100 ms and more, longer than a run of tests here.
        QThread::msleep(3);
    }
    return 0;
}

// Makes the dictionary `tag` in the home folder, then adds `count` terms and
// deletes the first term after every second one.
int edits(const QString& tag, int count)
{
    Copy copy(tag);
    const QString home = QDir::currentPath();
    copy.script.inputs.push_back(tag);
    for (const QString& term : dictionaryTerms(tag))
        copy.script.inputs.push_back(term);
    copy.script.inputs.push_back(QString());
    Form1->GreateButton->click();
    for (int i = 0; i < count && !copy.failed(); ++i) {
        copy.script.inputs.push_back(QString("%1новое%2").arg(tag).arg(i));
        Form1->AddTerm->click();
        if (i % 2 == 1) {
            // The first term gets a sound, so selecting it plays rather than drops it.
            const QString first = Form1->terms().first();
            ProgramFixture::writeSound(home + '/' + tag + '/' + first + ".wav");
            Form1->ListBox1->setCurrentIndex(Form1->ListBox1->model()->index(0, 0));
            Form1->ListBox1Click();
            copy.script.confirms.push_back(true);
            Form1->EraseTerm->click();
        }
    }
    return copy.failed() ? 1 : 0;
}

// Finishes `count` tests on the shared dictionary `file` as the learner `tag`,
// each with one wrong try, typed tag + the test's number, at its first
// question.
int wrongDictations(const QString& tag, const QString& file, int count)
{
    Copy copy(tag);
    int round = 0;
    bool wrongGiven = false;
    copy.script.answer =
        [&](const ScriptedDialogs::Call& call) -> std::optional<ScriptedDialogs::Reply> {
        if (call.text == "Ваше имя, филолог.")
            return ScriptedDialogs::Reply::ok(tag);
        if (call.caption != "СЛОВАРЬ")
            return std::nullopt;
        if (!std::exchange(wrongGiven, true))
            return ScriptedDialogs::Reply::ok(tag + QString::number(round));
        return ScriptedDialogs::Reply::ok(
            QFileInfo(Form1->MediaPlayer->fileName()).completeBaseName());
    };
    for (round = 0; round < count; ++round) {
        wrongGiven = false;
        copy.script.opens.push_back(file);
        Form1->OpenSpeed->click();
        Form1->StartSpeed->click();
        if (copy.failed())
            return 1;
        QThread::msleep(3);
    }
    return 0;
}

// Opens the shared dictionary `file` and adds `count` terms tagged `tag`; with
// deletes, every second one also deletes the term it added before.
int adds(const QString& tag, const QString& file, int count, bool deletes)
{
    Copy copy(tag);
    copy.script.opens.push_back(file);
    Form1->OpenSpeed->click();
    for (int i = 0; i < count && !copy.failed(); ++i) {
        copy.script.inputs.push_back(QString("%1новое%2").arg(tag).arg(i));
        Form1->AddTerm->click();
        if (deletes && i % 2 == 1) {
            const int row = int(Form1->terms().indexOf(QString("%1новое%2").arg(tag).arg(i - 1)));
            if (row < 0)
                return 3;
            Form1->ListBox1->setCurrentIndex(Form1->ListBox1->model()->index(row, 0));
            copy.script.confirms.push_back(true);
            Form1->N101Click();
        }
        // Each command leaves the list as the file was when it wrote it, with
        // this copy's own terms as they should be.
        const bool deleted = deletes && i % 2 == 1;
        const QStringList shown = Form1->terms();
        if (!shown.contains(QString("%1новое%2").arg(tag).arg(i)) ||
            (i > 0 && shown.contains(QString("%1новое%2").arg(tag).arg(i - 1)) == deleted))
            return 4;
    }
    return copy.failed() ? 1 : 0;
}

// Holds the program's lock on the file path until its standard input closes;
// says "locked" once it holds it.
int holdLock(const QString& path)
{
    const FileLock lock(path);
    std::puts("locked");
    std::fflush(stdout);
    while (std::getchar() != EOF) {
    }
    return 0;
}

// Puts row in front of the results log path, as a finished test does.
int prepend(const QString& path, const QString& row)
{
    try {
        ResultsLog::prepend(path, row);
    } catch (const Failure& failure) {
        std::fprintf(stderr, "error: %s\n", qPrintable(failure.message()));
        return 1;
    }
    return 0;
}

// Puts row in front of the results log path as prepend does, but stops
// itself once, right after it asked whether the lock is still its own and
// before its new log takes the old one's place; says "checked" on standard
// output first.
int prependStoppingAfterCheck(const QString& path, const QString& row)
{
    bool stopped = false;
    try {
        WithLock(path, {}, [&](const FileLock& lock) {
            LineFile::Guard guard = lock.guard();
            guard.mayCommit = [&] {
                const bool mine = lock.held();
                if (!std::exchange(stopped, true)) {
                    std::puts("checked");
                    std::fflush(stdout);
                    std::raise(SIGSTOP);
                }
                return mine;
            };
            LineFile::write(path, {LineFile::encode({row}), LineFile::read(path)}, guard);
        });
    } catch (const Failure& failure) {
        std::fprintf(stderr, "error: %s\n", qPrintable(failure.message()));
        return 1;
    }
    return 0;
}

// Saves the lines to path, as a command does.
int save(const QString& path, const QStringList& lines)
{
    try {
        LineFile::save(path, lines);
    } catch (const Failure& failure) {
        std::fprintf(stderr, "error: %s\n", qPrintable(failure.message()));
        return 1;
    }
    return 0;
}

// The times of the locks in this test and its copies: short, so that a wait
// for a stale lock takes seconds, not the program's tens of seconds.
void shortLockTimes()
{
    FileLock::Times& times = FileLock::times();
    // Each copy may be a computer of its own.
    times.hostName = qEnvironmentVariable("LOCK_HOST");
    // The network tests may run the program's own times.
    if (qEnvironmentVariableIsSet("LOCK_REAL_TIMES"))
        return;
    times.beatMs = 200;
    times.staleMs = 3000;
    times.quietMs = 500;
    times.limitMs = 30000;
}

} // namespace Driver

class ConcurrencyTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ProgramFixture> fx;

    // Runs one copy per tag at the same time, each in the home folder.
    void runCopies(const QString& mode, const QStringList& tags, int count,
                   const QStringList& more = {})
    {
        std::vector<std::unique_ptr<QProcess>> copies;
        for (const QString& tag : tags) {
            auto copy = std::make_unique<QProcess>();
            copy->setWorkingDirectory(fx->home);
            copy->setProcessChannelMode(QProcess::ForwardedErrorChannel);
            copy->start(QCoreApplication::applicationFilePath(),
                        QStringList{mode, tag, QString::number(count)} + more);
            QVERIFY(copy->waitForStarted());
            copies.push_back(std::move(copy));
        }
        for (qsizetype i = 0; i < tags.size(); ++i) {
            const QString ready = fx->home + "/.ready-" + tags[i];
            QCOMPARE(TestCopies::waitWhileBusy(copies[i]->processId(),
                                               [&] { return QFileInfo::exists(ready); }),
                     TestCopies::Waited::done);
        }
        ProgramFixture::writeFile(fx->home + "/.start", {});
        for (auto& copy : copies) {
            QVERIFY(TestCopies::waitForEnd(*copy));
            QCOMPARE(copy->exitStatus(), QProcess::NormalExit);
            QCOMPARE(copy->exitCode(), 0);
        }
    }

    // Another copy of the program holding the lock of path, until it is
    // released or killed.
    std::unique_ptr<QProcess> holdLock(const QString& path)
    {
        auto holder = std::make_unique<QProcess>();
        holder->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        holder->start(QCoreApplication::applicationFilePath(), {"--hold-lock", path});
        const auto said = [&] {
            holder->waitForReadyRead(10);
            return holder->canReadLine();
        };
        if (!holder->waitForStarted() ||
            TestCopies::waitWhileBusy(holder->processId(), said) != TestCopies::Waited::done ||
            holder->readLine() != "locked\n")
            return nullptr;
        return holder;
    }

    // Finishes a test on dictFile as the learner "Аня"; the row it logs.
    QString finishTest(const QString& dictFile)
    {
        fx->script.answerDictation([this] { return fx->lastPlayed(); }, [] { return "Аня"; });
        fx->open(dictFile);
        Form1->StartSpeed->click();
        return ResultsLog::makeRow(ResultsLog::rowDate(fx->clock.time.date()), "Аня", 1, 0,
                                   dictFile);
    }

    QStringList errors() const { return fx->script.texts("error"); }

private slots:
    void init() { fx = std::make_unique<ProgramFixture>(); }
    void cleanup() { fx.reset(); }

    void twoCopiesLogEveryTest()
    {
        const QStringList tags{"А", "Б"};
        for (const QString& tag : tags) {
            QDir(fx->home).mkdir(tag);
            LineFile::save(fx->home + '/' + tag + '/' + tag + ".ttt", Driver::dictionaryTerms(tag));
            for (const QString& term : Driver::dictionaryTerms(tag))
                ProgramFixture::writeSound(fx->home + '/' + tag + '/' + term + ".wav", 200);
        }
        constexpr int count = 100;
        runCopies("--dictations", tags, count);

        const QByteArray bytes = ProgramFixture::readFile(fx->home + "/Top.top");
        const QStringList rows = LineFile::decode(bytes);
        QCOMPARE(rows.size(), 2 * count);
        // Every row whole, in the file's own layout.
        QCOMPARE(LineFile::encode(rows), bytes);
        const QString date = ResultsLog::rowDate(Driver::day);
        for (const QString& tag : tags) {
            QStringList mine;
            for (const QString& row : rows) {
                if (row.mid(date.size() + 1).startsWith(tag))
                    mine << row;
            }
            // Each copy's rows, newest first.
            QStringList expected;
            for (int i = count - 1; i >= 0; --i)
                expected << ResultsLog::makeRow(date, tag + QString::number(i), Driver::terms, 0,
                                                tag + ".ttt");
            QCOMPARE(mine, expected);
        }
        int turns = 0;
        for (qsizetype i = 1; i < rows.size(); ++i)
            turns += rows[i].mid(date.size() + 1, 1) != rows[i - 1].mid(date.size() + 1, 1);
        QVERIFY2(turns > 0, "the copies did not run at the same time");
        QVERIFY(!QFileInfo::exists(fx->home + "/Top.top.lock"));
    }

    void twoCopiesEditTheirOwnDictionaries()
    {
        const QStringList tags{"Звери", "Птицы"};
        constexpr int count = 60;
        const QByteArray log = ProgramFixture::readFile(fx->home + "/Top.top");
        runCopies("--edits", tags, count);
        for (const QString& tag : tags) {
            const QString folder = fx->home + '/' + tag;
            const QStringList expected = Driver::editedTerms(tag, count);
            QCOMPARE(LineFile::load(folder + '/' + tag + ".ttt"), expected);
            // Only the sounds of terms still there are left (this recorder-less
            // run gave sounds only to the terms it deleted).
            QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{tag + ".ttt"});
        }
        QCOMPARE(ProgramFixture::readFile(fx->home + "/Top.top"), log);
    }

    // Learners finishing dictations of one dictionary at the same moment
    // keep every line of its record of wrong tries.
    void twoCopiesRecordEveryWrongTry()
    {
        const QStringList tags{"А", "Б"};
        const QString file = fx->makeDictionary("Общий", {"кошка", "собака"});
        constexpr int count = 50;
        runCopies("--wrong-dictations", tags, count, {file});

        const QString record = ErrorRecord::pathFor(file);
        const QByteArray bytes = ProgramFixture::readFile(record);
        const QStringList lines = LineFile::decode(bytes);
        QCOMPARE(LineFile::encode(lines), bytes);
        QCOMPARE(lines.size(), 2 * count);
        for (const QString& tag : tags) {
            QStringList mine;
            for (const QString& line : lines) {
                const QStringList fields = line.split('\t');
                if (fields.size() == 4 && fields[1] == tag)
                    mine << fields[3];
            }
            QStringList expected;
            for (int i = 0; i < count; ++i)
                expected << tag + QString::number(i);
            QCOMPARE(mine, expected);
        }
        QCOMPARE(LineFile::load(fx->home + "/Top.top").size(), 2 * count);
        QVERIFY(!QFileInfo::exists(record + ".lock"));
    }

    void twoCopiesEditOneDictionary_data()
    {
        QTest::addColumn<bool>("deletes");
        QTest::addRow("each adds 50 terms") << false;
        QTest::addRow("each adds 50 terms and deletes every second") << true;
    }
    void twoCopiesEditOneDictionary()
    {
        QFETCH(bool, deletes);
        const QStringList tags{"А", "Б"};
        const QStringList first{"кошка", "собака"};
        const QString file = fx->makeDictionary("Общий", first);
        constexpr int count = 50;
        runCopies("--adds", tags, count, {file, deletes ? "deletes" : "adds"});

        const QByteArray bytes = ProgramFixture::readFile(file);
        const QStringList lines = LineFile::decode(bytes);
        // Every line whole, in the file's own layout.
        QCOMPARE(LineFile::encode(lines), bytes);
        QCOMPARE(lines.mid(0, first.size()), first);
        for (const QString& tag : tags) {
            QStringList mine;
            for (const QString& line : lines) {
                if (line.startsWith(tag + "новое"))
                    mine << line;
            }
            QStringList expected;
            for (int i = 0; i < count; ++i) {
                if (!deletes || i % 2 == 1)
                    expected << QString("%1новое%2").arg(tag).arg(i);
            }
            QCOMPARE(mine, expected);
        }
        QCOMPARE(lines.size(), first.size() + tags.size() * (deletes ? count / 2 : count));
        int turns = 0;
        for (qsizetype i = first.size() + 1; i < lines.size(); ++i)
            turns += lines[i].left(1) != lines[i - 1].left(1);
        QVERIFY2(turns > 0, "the copies did not run at the same time");
        QVERIFY(!QFileInfo::exists(file + ".lock"));
    }

    // Another copy changes the dictionary between this copy's reading it and
    // its edit (or while its recorder is open): the edit is made to the file
    // as it is then, and the list shows what the file holds.
    void anEditAfterAnotherCopysChange_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QStringList>("opened");
        QTest::addColumn<int>("selected");
        QTest::addColumn<QStringList>("changed"); // what the other copy wrote
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QStringList>("soundsGone");
        const QStringList ab{"кошка", "собака"};
        QTest::addRow("add") << "add" << ab << -1 << QStringList{"кошка", "собака", "мышь"}
                             << QStringList{"кошка", "собака", "мышь", "новое"} << QStringList{};
        QTest::addRow("add, changed while recording")
            << "record" << ab << -1 << QStringList{"мышь", "собака"}
            << QStringList{"мышь", "собака", "новое"} << QStringList{};
        QTest::addRow("create, file made while recording")
            << "create" << ab << -1 << QStringList{"мышь"} << QStringList{"мышь", "новое"}
            << QStringList{};
        QTest::addRow("delete, the term moved")
            << "delete" << ab << 1 << QStringList{"мышь", "кошка", "собака"}
            << QStringList{"мышь", "кошка"} << QStringList{"собака"};
        QTest::addRow("delete, the term already gone")
            << "delete" << ab << 1 << QStringList{"кошка"} << QStringList{"кошка"} << QStringList{};
        QTest::addRow("delete, the second of two equal terms")
            << "delete" << QStringList{"кот", "пёс", "кот"} << 2
            << QStringList{"кот", "пёс", "кот", "ёж"} << QStringList{"кот", "пёс", "ёж"}
            << QStringList{"кот"};
        QTest::addRow("delete, the second of two equal terms, the first gone")
            << "delete" << QStringList{"кот", "пёс", "кот"} << 2 << QStringList{"пёс", "кот"}
            << QStringList{"пёс", "кот"} << QStringList{};
        QTest::addRow("play, the silent term moved")
            << "play" << ab << 1 << QStringList{"мышь", "кошка", "собака"}
            << QStringList{"мышь", "кошка"} << QStringList{};
        QTest::addRow("play, the silent term already gone")
            << "play" << ab << 1 << QStringList{"кошка"} << QStringList{"кошка"} << QStringList{};
    }
    void anEditAfterAnotherCopysChange()
    {
        QFETCH(QString, command);
        QFETCH(QStringList, opened);
        QFETCH(int, selected);
        QFETCH(QStringList, changed);
        QFETCH(QStringList, expected);
        QFETCH(QStringList, soundsGone);
        QString file =
            fx->makeDictionary("Слова", opened, command == "play" ? opened : QStringList{});
        const QString folder = QFileInfo(file).path();
        fx->open(file);
        auto otherCopyWrites = [&] { LineFile::save(file, changed); };
        if (command == "create") {
            file = fx->home + "/Новый/Новый.ttt";
            fx->script.inputs = {"Новый", "новое", ""};
        } else {
            fx->script.inputs = {"новое"};
        }
        if (command == "record" || command == "create") {
            // Nothing is locked while the recorder is open.
            fx->script.modal["RecForm"] = [&](QDialog& window) {
                QVERIFY(!QFileInfo::exists(file + ".lock"));
                otherCopyWrites();
                window.close();
            };
        } else {
            otherCopyWrites();
        }
        if (selected >= 0)
            Form1->ListBox1->setCurrentIndex(Form1->ListBox1->model()->index(selected, 0));

        if (command == "add" || command == "record") {
            Form1->AddTerm->click();
        } else if (command == "create") {
            Form1->GreateButton->click();
        } else if (command == "delete") {
            fx->script.confirms = {true};
            Form1->N101Click();
        } else {
            Form1->ListBox1Click();
            QCOMPARE(fx->script.texts("warning"),
                     QStringList{"Соответствующий звуковой файл не найден! Термин удаляется!"});
        }
        QCOMPARE(errors(), QStringList{});
        QCOMPARE(LineFile::load(file), expected);
        QCOMPARE(Form1->terms(), expected);
        QVERIFY(!QFileInfo::exists(file + ".lock"));
        if (command == "delete") {
            for (const QString& term : QSet<QString>(opened.begin(), opened.end()))
                QCOMPARE(QFileInfo::exists(folder + '/' + term + ".wav"),
                         !soundsGone.contains(term));
        }
    }

    // Whatever stands at the name of a lock, the results log and the
    // dictionary are written, or the user is told that they were not. A lock
    // that is no process's of this computer is taken over once it has not
    // changed for the stale time, and the user is told meanwhile why nothing
    // happens; a lock whose holder lives is never taken over.
    void aLockNeverFreezes_data()
    {
        // "test" and "clear" write the log, "add" the dictionary.
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("lock");
        QTest::addColumn<bool>("written");
        QTest::addColumn<QString>("holder"); // who the user is told holds it; empty: not told
        const QString elsewhere = "другим компьютером";
        const QString here = "другой копией программы";
        for (const QString command : {"test", "clear", "add"}) {
            for (const char* lock : {"folder", "FIFO", "link", "copy that died"})
                QTest::addRow("%s, %s", qPrintable(command), lock)
                    << command << lock << true << QString();
            for (const char* lock : {"empty file", "not a lock", "other computer, silent"})
                QTest::addRow("%s, %s", qPrintable(command), lock)
                    << command << lock << true << elsewhere;
            QTest::addRow("%s, live copy", qPrintable(command))
                << command << "live copy" << false << here;
            if (command != "clear")
                QTest::addRow("%s, other computer, beating", qPrintable(command))
                    << command << "other computer, beating" << false << elsewhere;
        }
    }
    void aLockNeverFreezes()
    {
        QFETCH(QString, command);
        QFETCH(QString, lock);
        QFETCH(bool, written);
        QFETCH(QString, holder);
        const QString dictFile = fx->makeDictionary("Слова", {"кошка"});
        const bool log = command != "add";
        const QString target = log ? fx->home + "/Top.top" : dictFile;
        if (command == "clear")
            ProgramFixture::writeFile(target, LineFile::encode({"старая строка"}));
        const QString lockFile = target + ".lock";
        // Another computer's lock: a live process id here names nothing there.
        const auto otherComputersLock = [](int beat) {
            return QByteArray::number(QCoreApplication::applicationPid()) +
                   "\norfelik\nelsewhere\n0123456789abcdef0123456789abcdef\n"
                   "fedcba98-7654-3210-fedc-ba9876543210\n1a2b3c\n" +
                   QByteArray::number(beat).rightJustified(10, '0') + '\n';
        };
        std::unique_ptr<QProcess> holderCopy;
        std::atomic<bool> beating = false;
        std::thread beater;
        if (lock == "folder") {
            QVERIFY(QDir().mkpath(lockFile + "/inside"));
        } else if (lock == "FIFO") {
            QCOMPARE(QProcess::execute("mkfifo", {lockFile}), 0);
        } else if (lock == "link") {
            QVERIFY(QFile::link(fx->root.filePath("nowhere"), lockFile));
        } else if (lock == "empty file") {
            ProgramFixture::writeFile(lockFile, {});
        } else if (lock == "not a lock") {
            ProgramFixture::writeFile(lockFile, "\xff\xfe\r\n\0garbage");
        } else if (lock == "other computer, silent") {
            ProgramFixture::writeFile(lockFile, otherComputersLock(0));
        } else if (lock == "other computer, beating") {
            ProgramFixture::writeFile(lockFile, otherComputersLock(0));
            beating = true;
            beater = std::thread([&] {
                for (int beat = 1; beating; ++beat) {
                    QFile file(lockFile);
                    if (file.open(QIODevice::ReadWrite))
                        file.write(otherComputersLock(beat));
                    file.close();
                    QThread::msleep(FileLock::times().beatMs);
                }
            });
        } else {
            holderCopy = holdLock(target);
            QVERIFY(holderCopy);
            if (lock == "copy that died") {
                holderCopy->kill();
                QVERIFY(TestCopies::waitForEnd(*holderCopy));
                QVERIFY(QFileInfo::exists(lockFile));
            }
        }
        const QByteArray before = ProgramFixture::readFile(target);
        // The user who gives up waits twice the stale time first: long
        // enough to see that a live holder's lock is not taken over.
        if (!written)
            fx->script.giveUpAfterMs = 2 * FileLock::times().staleMs;

        auto runCommand = [&] {
            if (command == "test")
                return LineFile::encode({finishTest(dictFile)}) + before;
            if (command == "clear") {
                fx->script.modal["TopForm"] = [](QDialog& window) {
                    window.findChild<QPushButton*>("ClearButton")->click();
                    window.close();
                };
                Form1->N15Click();
                return QByteArray();
            }
            fx->open(dictFile);
            fx->script.inputs = {"новое"};
            Form1->AddTerm->click();
            return LineFile::encode({"кошка", "новое"});
        };
        const QByteArray after = runCommand();
        const QString file = log ? "Журнал" : "Словарь";
        QCOMPARE(fx->script.texts("wait"),
                 holder.isEmpty() ? QStringList{}
                                  : QStringList{file + " занят " + holder + ", подожди…"});
        if (written) {
            QCOMPARE(errors(), QStringList{});
            QCOMPARE(ProgramFixture::readFile(target), after);
        } else {
            QCOMPARE(errors(),
                     QStringList{"Cannot create file " + (log ? "Top.top" : dictFile) + "."});
            QCOMPARE(ProgramFixture::readFile(target), before);
            // The learner's result is still shown, to be noted by hand.
            if (command == "test")
                QCOMPARE(VicForm->Label1->text(), "Слов - 1. Ошибок - 0");
            // Once the other copy is done, the next command goes in.
            if (holderCopy) {
                holderCopy->closeWriteChannel();
                QVERIFY(TestCopies::waitForEnd(*holderCopy));
            } else {
                beating = false;
                beater.join();
                QVERIFY(QFile::remove(lockFile));
            }
            QCOMPARE(runCommand(), after);
            QCOMPARE(errors().size(), 1);
            QCOMPARE(ProgramFixture::readFile(target), after);
        }
        const bool userEntry = lock == "folder" || lock == "FIFO" || lock == "link";
        QCOMPARE(QFileInfo(lockFile).isSymLink() || QFileInfo::exists(lockFile), userEntry);
        const QStringList leftovers =
            QDir(QFileInfo(target).path())
                .entryList({"*.lock*", ".orfelik-*"},
                           QDir::AllEntries | QDir::Hidden | QDir::System);
        QCOMPARE(leftovers,
                 userEntry ? QStringList{QFileInfo(lockFile).fileName()} : QStringList{});
        if (lock == "folder")
            QVERIFY(QFileInfo(lockFile + "/inside").isDir());
    }

    // A lock file that cannot be made (the folder gone, a file system that
    // refuses the create for a reason other than an existing lock) is tried
    // again for a moment, then reported: the change never goes ahead unlocked.
    void aLockThatCannotBeMadeIsReported()
    {
        const QString path = fx->root.filePath("gone/Top.top");
        QElapsedTimer waited;
        waited.start();
        try {
            const FileLock lock(path);
            QFAIL("a lock was taken in a folder that is not there");
        } catch (const Failure& failure) {
            QCOMPARE(failure.message(), "Cannot create file " + path);
        }
        QVERIFY(waited.elapsed() >= FileLock::times().quietMs);
    }

    // A copy stopped while it writes the results log (a slow network, a busy
    // computer): the others wait for it, also longer than the stale time,
    // since it still holds its lock on this computer. Where the system's lock
    // does not reach another computer, that one takes the lock over once it is
    // stale and writes its own row; the stopped copy, resumed, commits nothing
    // and writes its row again under a new lock, also when it was stopped
    // after it had asked whether the lock is still its own. No row is lost.
    void aStoppedWriterLosesNoRow_data()
    {
        QTest::addColumn<int>("stopMs");
        QTest::addColumn<bool>("checked");   // stopped after its last look at the lock
        QTest::addColumn<bool>("takenOver"); // by another computer, while stopped
        QTest::addRow("stopped 1 s") << 1000 << false << false;
        QTest::addRow("stopped 5 s, longer than the stale time") << 5000 << false << false;
        QTest::addRow("stopped, its lock taken over by another computer") << 0 << false << true;
        QTest::addRow("stopped after its check, its lock taken over by another computer")
            << 0 << true << true;
    }
    void aStoppedWriterLosesNoRow()
    {
        QFETCH(int, stopMs);
        QFETCH(bool, checked);
        QFETCH(bool, takenOver);
        const QString log = fx->home + "/Top.top";
        // A long log, so that the writer is stopped while it writes.
        QStringList old;
        for (int i = 0; i < 200000; ++i)
            old << ResultsLog::makeRow("01.02.2024", QString("старый%1").arg(i), 5, 1, "a.ttt");
        const QString lockFile = log + ".lock";
        const QDir home(fx->home);
        const auto writing = [&] {
            return !home.entryList({".orfelik-*"}, QDir::Files | QDir::Hidden).isEmpty();
        };
        const auto copyOn = [](const QString& host) {
            auto copy = std::make_unique<QProcess>();
            copy->setProcessChannelMode(QProcess::ForwardedErrorChannel);
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert("LOCK_HOST", host);
            copy->setProcessEnvironment(environment);
            return copy;
        };

        std::unique_ptr<QProcess> writer;
        qint64 pid = 0;
        if (checked) {
            // It stops itself, so the stop falls right between its check and
            // its commit.
            LineFile::save(log, old);
            writer = copyOn("pc1");
            writer->start(QCoreApplication::applicationFilePath(),
                          {"--prepend-stopping-after-check", log, "первый"});
            QVERIFY(writer->waitForStarted());
            pid = writer->processId();
            QCOMPARE(TestCopies::waitWhileBusy(pid,
                                               [&] {
                                                   writer->waitForReadyRead(10);
                                                   return writer->canReadLine();
                                               }),
                     TestCopies::Waited::done);
            QCOMPARE(writer->readLine(), "checked\n");
        } else {
            // Stopped once its new log is there, wherever in the write that
            // finds it; a writer that was done before the stop reached it (a
            // busy machine) is let go and started again.
            for (int attempt = 0;; ++attempt) {
                QVERIFY(attempt < 10);
                LineFile::save(log, old);
                writer = copyOn("pc1");
                writer->start(QCoreApplication::applicationFilePath(),
                              {"--prepend", log, "первый"});
                QVERIFY(writer->waitForStarted());
                pid = writer->processId();
                const TestCopies::Waited seen = TestCopies::waitWhileBusy(pid, writing, 0);
                QVERIFY(seen != TestCopies::Waited::stuck);
                if (seen == TestCopies::Waited::done && ::kill(pid_t(pid), SIGSTOP) == 0 &&
                    TestCopies::waitWhileBusy(pid, [&] { return TestCopies::isStopped(pid); }) ==
                        TestCopies::Waited::done) {
                    if (writing())
                        break;
                    ::kill(pid_t(pid), SIGCONT);
                }
                QVERIFY(TestCopies::waitForEnd(*writer));
                QCOMPARE(writer->exitCode(), 0);
            }
        }
        QCOMPARE(TestCopies::waitWhileBusy(pid, [&] { return TestCopies::isStopped(pid); }),
                 TestCopies::Waited::done);
        QVERIFY(QFileInfo::exists(lockFile));

        if (takenOver) {
            // What another computer sees where the system's lock does not
            // reach it: the lock's bytes without the lock.
            const QByteArray bytes = ProgramFixture::readFile(lockFile);
            ProgramFixture::writeFile(lockFile + ".seen", bytes);
            QVERIFY(::rename(QFile::encodeName(lockFile + ".seen").constData(),
                             QFile::encodeName(lockFile).constData()) == 0);
        }
        const std::unique_ptr<QProcess> other = copyOn("pc2");
        other->start(QCoreApplication::applicationFilePath(), {"--prepend", log, "второй"});
        QVERIFY(other->waitForStarted());
        if (takenOver) {
            // It waits for the stale time, takes the lock over, writes its row.
            QVERIFY(TestCopies::waitForEnd(*other));
            QCOMPARE(other->exitCode(), 0);
            QCOMPARE(LineFile::load(log).first(), QString("второй"));
        } else {
            QThread::msleep(stopMs);
        }
        QVERIFY(TestCopies::isStopped(pid));
        QCOMPARE(::kill(pid_t(pid), SIGCONT), 0);
        QVERIFY(TestCopies::waitForEnd(*writer));
        QCOMPARE(writer->exitCode(), 0);
        QVERIFY(TestCopies::waitForEnd(*other));
        QCOMPARE(other->exitCode(), 0);

        const QStringList rows = LineFile::load(log);
        const QStringList newest =
            takenOver ? QStringList{"первый", "второй"} : QStringList{"второй", "первый"};
        QCOMPARE(rows.mid(0, 2), newest);
        QCOMPARE(rows.mid(2), old);
        QVERIFY(!QFileInfo::exists(lockFile));
        const QStringList leftovers =
            home.entryList({"*.lock*", ".orfelik-*"}, QDir::AllEntries | QDir::Hidden);
        QCOMPARE(leftovers, QStringList{});
    }

    // A class folder on a school's server: the pupils share it by a group, or
    // by a sticky folder open to all. A pupil's save leaves the file as usable
    // by the others as it was: its group and mode kept, or, where the file
    // cannot be replaced but can be written, written in place.
    void aSaveKeepsASharedFileShared_data()
    {
        QTest::addColumn<int>("folderMode");
        QTest::addColumn<int>("fileMode");
        QTest::addColumn<bool>("pupilInGroup"); // the saving pupil is in the file's group
        QTest::addColumn<bool>("inPlace");      // the file written in place, its owner kept
        QTest::addRow("folder and file shared by group") << 0775 << 0664 << true << false;
        QTest::addRow("set-group folder, file shared by group") << 02775 << 0664 << true << false;
        QTest::addRow("sticky folder, another user's writable file")
            << 01777 << 0666 << false << true;
        QTest::addRow("open folder, a group the pupil is not in") << 0777 << 0666 << false << true;
    }
    void aSaveKeepsASharedFileShared()
    {
        QFETCH(int, folderMode);
        QFETCH(int, fileMode);
        QFETCH(bool, pupilInGroup);
        QFETCH(bool, inPlace);
        if (::geteuid() != 0)
            QSKIP("two users and a group take root to set up");
        // Another user's file (root's) in the group "users"; the pupil is nobody.
        constexpr gid_t group = 100;
        const QString folder = fx->root.filePath("класс");
        QVERIFY(QDir().mkpath(folder));
        // The pupil must get through the test's own folder (only that one is
        // changed: the folders above it belong to everyone).
        QCOMPARE(::chmod(QFile::encodeName(fx->root.path()).constData(), 0755), 0);
        const QString path = folder + "/Top.top";
        ProgramFixture::writeFile(path, LineFile::encode({"старая строка"}));
        QCOMPARE(::chown(QFile::encodeName(folder).constData(), 0, group), 0);
        QCOMPARE(::chmod(QFile::encodeName(folder).constData(), mode_t(folderMode)), 0);
        QCOMPARE(::chown(QFile::encodeName(path).constData(), 0, group), 0);
        QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode_t(fileMode)), 0);

        QProcess pupil;
        pupil.setProcessChannelMode(QProcess::ForwardedChannels);
        pupil.setWorkingDirectory(QDir::tempPath());
        pupil.start("setpriv", {"--reuid=65534", "--regid=65534",
                                pupilInGroup ? "--groups=100" : "--clear-groups", "--",
                                QCoreApplication::applicationFilePath(), "--save", path,
                                "новая строка", "старая строка"});
        QVERIFY(TestCopies::waitForEnd(pupil));
        if (pupil.exitCode() == 127)
            QSKIP("user nobody cannot run this program here");
        QCOMPARE(pupil.exitCode(), 0);

        QCOMPARE(LineFile::load(path), (QStringList{"новая строка", "старая строка"}));
        struct stat saved = {};
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &saved), 0);
        QCOMPARE(int(saved.st_mode & 07777), fileMode);
        QCOMPARE(saved.st_gid, group);
        QCOMPARE(saved.st_uid, inPlace ? uid_t(0) : uid_t(65534));
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{"Top.top"});
    }
};

int main(int argc, char** argv)
{
    leaveTheDesktop();
    EscapedFailures escaped;
    Application app(argc, argv, escaped);
    Driver::shortLockTimes();
    if (argc == 4 && QByteArray(argv[1]) == "--prepend")
        return Driver::prepend(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    if (argc >= 3 && QByteArray(argv[1]) == "--save") {
        QStringList lines;
        for (int i = 3; i < argc; ++i)
            lines << QString::fromLocal8Bit(argv[i]);
        return Driver::save(QString::fromLocal8Bit(argv[2]), lines);
    }
    if (argc == 4 && QByteArray(argv[1]) == "--prepend-stopping-after-check")
        return Driver::prependStoppingAfterCheck(QString::fromLocal8Bit(argv[2]),
                                                 QString::fromLocal8Bit(argv[3]));
    if (argc == 3 && QByteArray(argv[1]) == "--hold-lock")
        return Driver::holdLock(QString::fromLocal8Bit(argv[2]));
    if (argc == 6 && QByteArray(argv[1]) == "--adds")
        return Driver::adds(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[4]),
                            QByteArray(argv[3]).toInt(), QByteArray(argv[5]) == "deletes");
    if (argc == 5 && QByteArray(argv[1]) == "--wrong-dictations")
        return Driver::wrongDictations(QString::fromLocal8Bit(argv[2]),
                                       QString::fromLocal8Bit(argv[4]),
                                       QByteArray(argv[3]).toInt());
    if (argc == 4 && (QByteArray(argv[1]) == "--dictations" || QByteArray(argv[1]) == "--edits")) {
        const QString tag = QString::fromLocal8Bit(argv[2]);
        const int count = QByteArray(argv[3]).toInt();
        return QByteArray(argv[1]) == "--dictations" ? Driver::dictations(tag, count)
                                                     : Driver::edits(tag, count);
    }
    app.setAttribute(Qt::AA_Use96Dpi, true);
    ConcurrencyTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_concurrency.moc"
