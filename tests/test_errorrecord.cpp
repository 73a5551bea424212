/*
 * Checks the record of wrong tries end to end through the real file: tests append tries or write
 * raw bytes, then compare the file's bytes or load it and compare the entries and the ranking
 * drawn from them. Most tests share one relative path in one temporary folder, which is cleared
 * before each run of a test; those that change folder permissions make a folder of their own. One
 * test starts further copies of this program that append to the same file at once, so the program
 * has a worker entry besides its tests.
 */
#include "TestMain.h"
#include "support/Files.h"

#include "store/ErrorRecord.h"
#include "store/Failure.h"
#include "store/LineFile.h"

#include <QDir>
#include <QTemporaryDir>
#include <sys/stat.h>

namespace {

using ErrorRecord::HardWord;
using ErrorRecord::WrongTry;
using Files::cp1251;
using Files::readBytes;
using Files::writeBytes;

// Built without a time zone, so it is local time; the record writes it to the minute as
// "2026-12-20 12:05", the text the expected lines repeat.
const QDateTime noon(QDate(2026, 12, 20), QTime(12, 5));

// One record line as the program writes it, in the file's bytes.
QByteArray line(const QString& when, const QString& learner, const QString& term,
                const QString& typed)
{
    // Tabs separate the four fields and CRLF ends the line. Comparing whole bytes checks encoding,
    // separators and line end together, which a comparison of loaded entries would not show.
    return cp1251(when + '\t' + learner + '\t' + term + '\t' + typed) + "\r\n";
}

// "term:tries:learners:typed=n,typed=n" per hard word, for compact tables.
QStringList summary(const QList<HardWord>& words)
{
    // Rows and misspellings keep the order they arrive in, so a comparison with this text checks
    // the ranking as well as the counts. A word tried wrongly five times by three learners gives
    // "ёж:5:3:еж=3,ежь=1,ёш=1".
    QStringList rows;
    for (const HardWord& word : words) {
        QStringList typed;
        for (const auto& [text, count] : word.misspellings)
            typed << text + '=' + QString::number(count);
        rows << QString("%1:%2:%3:%4")
                    .arg(word.term)
                    .arg(word.wrongTries)
                    .arg(word.learners)
                    .arg(typed.join(','));
    }
    return rows;
}

// Shared by the worker and by the check on its result, so both must use this one number. Each test
// adds two lines, which makes 80 lines per copy.
constexpr int workerTests = 40;

// The flag that starts the test program as a second copy, running the worker.
constexpr char workerFlag[] = "--append-worker";

// Run as a second copy of the program: appends its tests' wrong tries.
int appendWorker(const QString& path, const QString& learner)
{
    // The number in each typed word makes every line of a copy distinct: еж0, иод0, еж1, иод1 and
    // so on. A lost, doubled or misplaced line then shows up in the comparison. Each round is an
    // append of its own, which gives the copies many chances to collide.
    for (int i = 0; i < workerTests; ++i)
        ErrorRecord::append(path, noon, learner,
                            {{"ёж", QString("еж%1").arg(i)}, {"йод", QString("иод%1").arg(i)}});
    return 0;
}

} // namespace

// Qt Test calls the private slots in turn. A slot whose name ends in _data fills a table, and the
// slot of the same name without the ending runs once per row.
class ErrorRecordTest : public QObject {
    Q_OBJECT
private slots:
    // Runs before every test function and every data row, so no row sees the lines of the one
    // before. Setting the current folder is what makes the relative path_ point into the temporary
    // one. The result of the removal is ignored because there is often no file yet.
    void init()
    {
        QVERIFY(dir_.isValid());
        QVERIFY(QDir::setCurrent(dir_.path()));
        QFile::remove(path_);
    }

    // Only the last extension gives way to .err: "б.в.ttt" becomes "б.в.err", not "б.err". A name
    // without an extension gets .err added.
    void namedAfterTheDictionary_data()
    {
        QTest::addColumn<QString>("dictFile");
        QTest::addColumn<QString>("record");
        QTest::addRow("plain") << "/школа/Звери/Звери.ttt"
                               << "/школа/Звери/Звери.err";
        QTest::addRow("dots in the name") << "/a/б.в.ttt"
                                          << "/a/б.в.err";
        QTest::addRow("other extension") << "/a/Слова.txt"
                                         << "/a/Слова.err";
        QTest::addRow("no extension") << "/a/Слова"
                                      << "/a/Слова.err";
    }
    void namedAfterTheDictionary()
    {
        QFETCH(QString, dictFile);
        QFETCH(QString, record);
        QCOMPARE(ErrorRecord::pathFor(dictFile), record);
    }

    void appendsOneLinePerWrongTry()
    {
        ErrorRecord::append(path_, noon, "Анна Петрова-Водкина",
                            {{"ёж", "еж"}, {"ёж", "ёш"}, {"йод", "иод"}});
        // The second call must add behind the first call's lines, and its time, 60 seconds on,
        // must read 12:06.
        ErrorRecord::append(path_, noon.addSecs(60), "Иван", {{"ёж", "ёжь"}});
        // An empty list of tries must add nothing, not even a line with empty fields.
        ErrorRecord::append(path_, noon.addSecs(120), "Иван", {}); // a test without errors

        QCOMPARE(readBytes(path_),
                 line("2026-12-20 12:05", "Анна Петрова-Водкина", "ёж", "еж") +
                     line("2026-12-20 12:05", "Анна Петрова-Водкина", "ёж", "ёш") +
                     line("2026-12-20 12:05", "Анна Петрова-Водкина", "йод", "иод") +
                     line("2026-12-20 12:06", "Иван", "ёж", "ёжь"));
        // Once append has returned, its lock file must be gone from beside the record.
        QVERIFY(!QFileInfo::exists(path_ + ".lock"));
    }

    // A tab is the field separator, so one inside a field would split it. With the three tabs here
    // the line would have seven fields instead of four, and the reader would skip it.
    void tabsInsideFieldsBecomeBlanks()
    {
        ErrorRecord::append(path_, noon, "Ан\tна", {{"ёж\tи", "е\tж"}});
        QCOMPARE(readBytes(path_), line("2026-12-20 12:05", "Ан на", "ёж и", "е ж"));
        const auto record = ErrorRecord::Record::load(path_);
        QCOMPARE(record.entries().size(), 1);
        QCOMPARE(record.entries()[0].typed.toString(), QString("е ж"));
    }

    // A term of a dictionary saved as UTF-8 may hold what Windows-1251 has
    // not (a stress mark, a letter of another script): the record then goes
    // over to UTF-8 whole, so the term is found again and counted; a record
    // in UTF-8 stays so.
    void termsBeyondWindows1251AreRecordedAsTheyAre_data()
    {
        // "none" has to differ from empty bytes, since those would be written out as an existing,
        // empty file.
        QTest::addColumn<QByteArray>("before"); // "none" for no record
        QTest::addColumn<QString>("term");
        QTest::addColumn<QByteArray>("after");
        const QString old = "2026-01-01 10:00\tА\tйод\tиод";
        const QString added = "2026-12-20 12:05\tИван\tкафе\u0301\tкафе";
        QTest::addRow("no record")
            << QByteArray("none") << "кафе\u0301" << (added + "\r\n").toUtf8();
        QTest::addRow("a Windows-1251 record")
            << cp1251(old + "\r\n") << "кафе\u0301" << (old + "\r\n" + added + "\r\n").toUtf8();
        // The added line would fit Windows-1251, yet it must be written in UTF-8, because one file
        // cannot mix the two encodings and still be read.
        QTest::addRow("a UTF-8 record, a term Windows-1251 has")
            << (old + "\r\n").toUtf8() << "ёж"
            << (old + "\r\n" + "2026-12-20 12:05\tИван\tёж\tкафе\r\n").toUtf8();
        // The BOM must stay at the very front and appear once, with the new line going behind the
        // old text.
        QTest::addRow("a UTF-8 record with its BOM")
            << "\xef\xbb\xbf" + (old + "\r\n").toUtf8() << "кафе\u0301"
            << "\xef\xbb\xbf" + (old + "\r\n" + added + "\r\n").toUtf8();
    }
    void termsBeyondWindows1251AreRecordedAsTheyAre()
    {
        QFETCH(QByteArray, before);
        QFETCH(QString, term);
        QFETCH(QByteArray, after);
        if (before != "none")
            writeBytes(path_, before);
        ErrorRecord::append(path_, noon, "Иван", {{term, "кафе"}});
        QCOMPARE(readBytes(path_), after);
        const auto record = ErrorRecord::Record::load(path_);
        // In the rows with an older line, its word йод is not among the terms asked for, so only
        // the new try is counted: one try, one learner.
        QCOMPARE(summary(ErrorRecord::hardWords(record.entries(), {term}, {})),
                 QStringList{term + ":1:1:кафе=1"});
    }

    void keepsWhatIsThereAndAddsBehindIt_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("after");
        const QByteArray added = line("2026-12-20 12:05", "Иван", "ёж", "еж");
        QTest::addRow("empty file") << QByteArray() << added;
        QTest::addRow("garbled line kept")
            << QByteArray("\xff\xfe garbage\r\n") << "\xff\xfe garbage\r\n" + added;
        // The missing break must be added first. Otherwise the new line would run on from the old
        // one, and the two would make one line of seven fields that the reader skips.
        QTest::addRow("last line without break")
            << cp1251("2026-01-01 10:00\tА\tёж\tеш")
            << cp1251("2026-01-01 10:00\tА\tёж\tеш") + "\r\n" + added;
        // Line ends already there are not converted; only the added line ends in CRLF.
        QTest::addRow("LF only kept as it is") << QByteArray("x\ny\n") << "x\ny\n" + added;
    }
    void keepsWhatIsThereAndAddsBehindIt()
    {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, after);
        writeBytes(path_, before);
        ErrorRecord::append(path_, noon, "Иван", {{"ёж", "еж"}});
        QCOMPARE(readBytes(path_), after);
    }

    // A line counts when it has exactly four fields and a complete time. The bad rows put a good
    // line behind the bad one, which shows that reading goes on after a skipped line.
    void readsBackWhatParsesAndSkipsTheRest_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("learners");
        const QByteArray good = line("2026-12-20 12:05", "Иван", "ёж", "еж");
        QTest::addRow("one") << good << QStringList{"Иван"};
        QTest::addRow("three fields")
            << cp1251("2026-12-20 12:05\tИван\tёж\r\n") + good << QStringList{"Иван"};
        QTest::addRow("five fields")
            << cp1251("2026-12-20 12:05\tА\tёж\tеж\tх\r\n") + good << QStringList{"Иван"};
        QTest::addRow("not a time") << cp1251("вчера\tА\tёж\tеж\r\n") + good << QStringList{"Иван"};
        QTest::addRow("time cut short")
            << cp1251("2026-12-20 12:5\tА\tёж\tеж\r\n") + good << QStringList{"Иван"};
        QTest::addRow("empty lines") << "\r\n\n" + good + "\r\n" << QStringList{"Иван"};
        // Empty learner and typed fields are still fields: the line has its three tabs, so it is
        // read, with "" as the learner.
        QTest::addRow("empty fields count")
            << cp1251("2026-12-20 12:05\t\tёж\t\r\n") << QStringList{""};
        QTest::addRow("LF only")
            << cp1251("2026-12-20 12:05\tА\tёж\tеж\n2026-12-20 12:05\tБ\tёж\tеж\n")
            << QStringList{"А", "Б"};
    }
    void readsBackWhatParsesAndSkipsTheRest()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, learners);
        writeBytes(path_, bytes);
        const auto record = ErrorRecord::Record::load(path_);
        QStringList read;
        for (const ErrorRecord::Entry& entry : record.entries())
            read << entry.learner.toString();
        QCOMPARE(read, learners);
        QCOMPARE(readBytes(path_), bytes); // reading never rewrites
    }

    // A folder that takes no new file still lets a record there be written in
    // place, as the other files are.
    void aReadOnlyFolderKeepsTakingLines()
    {
        // Root may write whatever the permission bits say, so as root the read-only folder would
        // prove nothing.
        RUN_AS_NOBODY_WHEN_ROOT();
        QTemporaryDir folder;
        const QString path = folder.filePath("Звери.err");
        // The record has to exist before the folder is closed, since afterwards no new file can be
        // created in it, neither a replacement nor a lock file.
        ErrorRecord::append(path, noon, "Иван", {{"ёж", "еж"}});
        QVERIFY(QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::ExeOwner));
        ErrorRecord::append(path, noon, "Анна", {{"ёж", "ёш"}});
        // Write permission comes back before the comparison, because a failing QCOMPARE leaves the
        // function at once and the temporary folder could then not delete its contents.
        QFile::setPermissions(folder.path(),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QCOMPARE(readBytes(path), line("2026-12-20 12:05", "Иван", "ёж", "еж") +
                                      line("2026-12-20 12:05", "Анна", "ёж", "ёш"));
    }

    // init() has removed the file, so this loads a path where nothing stands; that must give no
    // entries rather than a failure.
    void noRecordIsAnEmptyOne() { QVERIFY(ErrorRecord::Record::load(path_).entries().isEmpty()); }

    // The expected rows are ordered by wrong tries, most first. An unset learner means everyone
    // and a null since means all time. The term щука, which nobody got wrong, yields no row.
    void hardWordsCountAndRank_data()
    {
        QTest::addColumn<QStringList>("terms");
        QTest::addColumn<std::optional<QString>>("learner");
        QTest::addColumn<QString>("since");
        QTest::addColumn<QStringList>("expected");
        const QStringList terms{"кот", "ёж", "йод", "щука"};
        QTest::addRow("everyone, all time")
            << terms << std::optional<QString>() << QString()
            << QStringList{"ёж:5:3:еж=3,ежь=1,ёш=1", "йод:2:1:иод=2", "кот:1:1:кт=1"};
        QTest::addRow("one learner") << terms << std::optional<QString>("Иван") << QString()
                                     << QStringList{"ёж:3:1:еж=2,ёш=1", "кот:1:1:кт=1"};
        QTest::addRow("learner with no errors")
            << terms << std::optional<QString>("Никто") << QString() << QStringList{};
        // From 1 December on, the three November lines drop out: йод vanishes, and ёж falls from
        // five tries by three learners to four by two.
        QTest::addRow("last days") << terms << std::optional<QString>() << "2026-12-01 00:00"
                                   << QStringList{"ёж:4:2:еж=3,ёш=1", "кот:1:1:кт=1"};
        // The limit equals the time of the earliest December lines, so the result matches the row
        // above only if that minute itself counts.
        QTest::addRow("since is inclusive")
            << terms << std::optional<QString>() << "2026-12-15 09:30"
            << QStringList{"ёж:4:2:еж=3,ёш=1", "кот:1:1:кт=1"};
        QTest::addRow("terms no longer in the dictionary")
            << QStringList{"щука", "кот"} << std::optional<QString>() << QString()
            << QStringList{"кот:1:1:кт=1"};
        QTest::addRow("a term listed twice appears once")
            << QStringList{"йод", "йод"} << std::optional<QString>() << QString()
            << QStringList{"йод:2:1:иод=2"};
        QTest::addRow("ties keep the dictionary's order")
            << QStringList{"йод", "кот", "ёж"} << std::optional<QString>("Пётр") << QString()
            << QStringList{"йод:2:1:иод=2", "ёж:1:1:ежь=1"};
    }
    void hardWordsCountAndRank()
    {
        QFETCH(QStringList, terms);
        QFETCH(std::optional<QString>, learner);
        QFETCH(QString, since);
        QFETCH(QStringList, expected);
        // The garbled line sits between good ones and must not disturb the counts. The last line's
        // term, рыба, is in none of the term lists and so never shows up in a result.
        writeBytes(path_, line("2026-11-02 08:00", "Пётр", "йод", "иод") +
                              line("2026-11-02 08:00", "Пётр", "йод", "иод") +
                              line("2026-11-02 08:01", "Пётр", "ёж", "ежь") +
                              line("2026-12-15 09:30", "Иван", "ёж", "еж") + "garbled line\r\n" +
                              line("2026-12-15 09:30", "Иван", "ёж", "ёш") +
                              line("2026-12-15 09:31", "Иван", "ёж", "еж") +
                              line("2026-12-15 09:31", "Иван", "кот", "кт") +
                              line("2026-12-18 14:00", "Мария", "ёж", "еж") +
                              line("2026-12-18 14:00", "Мария", "рыба", "рыбба"));
        const auto record = ErrorRecord::Record::load(path_);
        QCOMPARE(summary(ErrorRecord::hardWords(record.entries(), terms, {learner, since})),
                 expected);
    }

    // Eight tries with five different spellings: г three times, б twice, and а, в, д once each.
    // The list stops at three, with а standing first among the equals, while the total still
    // counts all eight.
    void atMostThreeMisspellings()
    {
        QByteArray bytes;
        for (const QString typed : {"а", "б", "б", "в", "г", "г", "г", "д"})
            bytes += line("2026-12-20 12:05", "Иван", "ёж", typed);
        writeBytes(path_, bytes);
        const auto record = ErrorRecord::Record::load(path_);
        QCOMPARE(summary(ErrorRecord::hardWords(record.entries(), {"ёж"})),
                 QStringList{"ёж:8:1:г=3,б=2,а=1"});
    }

    void learnersEachOnceSorted()
    {
        writeBytes(path_, line("2026-12-20 12:05", "Пётр", "ёж", "еж") +
                              line("2026-12-20 12:05", "Анна", "ёж", "еж") +
                              line("2026-12-20 12:05", "Пётр", "йод", "иод"));
        const auto record = ErrorRecord::Record::load(path_);
        QCOMPARE(ErrorRecord::learners(record.entries()), (QStringList{"Анна", "Пётр"}));
    }

    // Thirty days back in calendar days, whatever the month's length: across
    // the year's end, past 29 February, from a month's first days and from a
    // minute before midnight.
    void periodCountsBackFromNow_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QString>("since");
        QTest::addRow("December") << QDateTime(QDate(2026, 12, 25), QTime(21, 30))
                                  << "2026-11-25 21:30";
        QTest::addRow("the 5th, across the year's end")
            << QDateTime(QDate(2027, 1, 5), QTime(9, 0)) << "2026-12-06 09:00";
        // February 2028 has 29 days, so 30 days before 1 March is 31 January. Going back one
        // calendar month would give 1 February.
        QTest::addRow("1 March of a leap year")
            << QDateTime(QDate(2028, 3, 1), QTime(0, 0)) << "2028-01-31 00:00";
        QTest::addRow("back to 29 February")
            << QDateTime(QDate(2028, 3, 30), QTime(12, 0)) << "2028-02-29 12:00";
        QTest::addRow("from 29 February")
            << QDateTime(QDate(2028, 2, 29), QTime(12, 0)) << "2028-01-30 12:00";
        // The seconds are dropped, not rounded: 23:59:30 gives 23:59 and does not tip over into
        // the next day.
        QTest::addRow("the year's last minute")
            << QDateTime(QDate(2027, 12, 31), QTime(23, 59, 30)) << "2027-12-01 23:59";
    }
    void periodCountsBackFromNow()
    {
        QFETCH(QDateTime, now);
        QFETCH(QString, since);
        QCOMPARE(ErrorRecord::daysBefore(now, 30), since);
    }

    // The %1 in a message stands for the record's path, filled in when the row runs, since the
    // folder's name is not known before.
    void failuresLeaveTheRecordAsItWas_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");
        QTest::addRow("a folder stands there") << "folder"
                                               << "Cannot create file %1";
        // No record exists here yet, so append must create one and cannot. With a record already
        // in place, a read-only folder still takes lines.
        QTest::addRow("read-only folder") << "read-only"
                                          << "Cannot create file %1";
        QTest::addRow("full") << "full"
                              << "Cannot create file %1: the record is full";
    }
    void failuresLeaveTheRecordAsItWas()
    {
        RUN_AS_NOBODY_WHEN_ROOT();
        QFETCH(QString, kind);
        QFETCH(QString, message);
        QTemporaryDir folder;
        const QString path = folder.filePath("Звери.err");
        if (kind == "folder")
            QVERIFY(QDir().mkdir(path));
        if (kind == "read-only")
            QVERIFY(QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::ExeOwner));
        // Only 10 bytes are left below the limit, while the new line needs at least 29 in
        // Windows-1251: 16 for the time, 4, 2 and 2 for the words, 3 tabs and the CRLF.
        if (kind == "full")
            QVERIFY(
                SpecialFiles::make(QString("sparse %1").arg(LineFile::maxFileBytes - 10), path));
        const QByteArray before = QFileInfo(path).isFile() ? readBytes(path) : QByteArray();
        try {
            ErrorRecord::append(path, noon, "Иван", {{"ёж", "еж"}});
            // Reached only when append returns normally; without it a missing failure would go
            // unnoticed.
            QFAIL("the append did not fail");
        } catch (const Failure& failure) {
            QCOMPARE(failure.message(), message.arg(path));
        }
        // Restored for every kind, so that the temporary folder can be removed at the end.
        QFile::setPermissions(folder.path(),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        if (kind == "full")
            QCOMPARE(QFileInfo(path).size(), LineFile::maxFileBytes - 10);
        else if (kind == "folder")
            QVERIFY(QFileInfo(path).isDir());
        else
            QVERIFY(!QFileInfo::exists(path));
        Q_UNUSED(before);
    }

    void copiesFinishingTogetherLoseNoLine()
    {
        const QStringList learners{"Анна", "Борис", "Вера"};
        // The full path is handed over because a relative one would depend on the current folder
        // of each copy.
        TestCopies::runTogether(workerFlag, dir_.filePath(path_), learners);
        const auto record = ErrorRecord::Record::load(path_);
        // Three copies, 40 tests each and two lines per test make 240 entries. A line torn by
        // another copy's write would fail to parse and lower the count.
        QCOMPARE(record.entries().size(), learners.size() * workerTests * 2);
        // How the copies' lines interleave depends on timing, so only the order within one
        // learner's lines can be checked.
        for (const QString& learner : learners) {
            // Each copy's lines all there, in the order it wrote them.
            QStringList own;
            for (const ErrorRecord::Entry& entry : record.entries()) {
                if (entry.learner == learner)
                    own << entry.typed.toString();
            }
            QStringList expected;
            for (int i = 0; i < workerTests; ++i)
                expected << QString("еж%1").arg(i) << QString("иод%1").arg(i);
            QCOMPARE(own, expected);
        }
    }

private:
    // Lives as long as the test object and deletes the folder with it, so all tests that use path_
    // share this one folder.
    QTemporaryDir dir_;
    const QString path_ = "Звери.err";
};

// Takes the same flag that runTogether() is given, so that a copy started with it runs
// appendWorker instead of the tests.
ORFELIK_TEST_MAIN_WITH_COPIES(ErrorRecordTest, workerFlag, appendWorker)

#include "test_errorrecord.moc"
