/*
 * Checks the results log end to end: how a row is laid out and dated, how a new row goes on top of
 * an existing file, how the file is emptied, and how two processes write to it at once. The tests
 * work on real files in one temporary folder, made the current directory because the log is
 * addressed by a relative name. The same executable doubles as the second writer: started with the
 * worker flag, it prepends numbered rows instead of testing. The last test concerns the beeper and
 * doesn't touch the log.
 */
#include "TestMain.h"
#include "support/Files.h"

#include "media/Beep.h"
#include "store/Failure.h"
#include "store/ResultsLog.h"

#include <QDir>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTemporaryDir>

namespace {

using Files::cp1251;
using Files::readBytes;
using Files::writeBytes;

// The rows one copy of the program writes in the shared-folder test.
QString workerRow(const QString& tag, int i)
{
    // The tag stands in the date column, which isn't padded, so a row begins with the tag and one
    // space; the sharing test filters on that. The number makes each row of one tag distinct.
    return ResultsLog::makeRow(tag, QString::number(i), i, 0, "w.ttt");
}
constexpr int workerRows = 100;

// The flag that starts the test program as a second copy, running the worker.
constexpr char workerFlag[] = "--prepend-worker";

// Run as a second copy of the program: prepends the worker rows to the log in
// the given folder.
int prependWorker(const QString& folder, const QString& tag)
{
    // The log name is relative, so without this step the rows would be aimed at whatever folder
    // the process started in. 2 reports that failure, 0 success.
    if (!QDir::setCurrent(folder))
        return 2;
    // Counting up while prepending leaves row 99 on top and row 0 lowest. The log has to exist
    // already: prepend throws a Failure on a missing one, and nothing here catches it.
    for (int i = 0; i < workerRows; ++i)
        ResultsLog::prepend(ResultsLog::fileName, workerRow(tag, i));
    return 0;
}

} // namespace

class ResultsLogTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before each test function and again before each data row, so no row sees
    // the log left by the one before.
    void init()
    {
        QVERIFY(dir_.isValid());
        QVERIFY(QDir::setCurrent(dir_.path()));
        // The result is ignored because the log is often absent here. A folder of that name would
        // not be removed, so a test that makes one has to take it away itself.
        QFile::remove(ResultsLog::fileName);
    }

    void padsToTen_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("padded");
        QTest::addRow("empty") << ""
                               << "          ";
        QTest::addRow("short") << "Иван"
                               << "Иван      ";
        QTest::addRow("ten") << "0123456789"
                             << "0123456789";
        // Eleven letters come back whole: this function only pads. The cut to ten seen in the rows
        // below is made by makeRow.
        QTest::addRow("longer kept") << "Полиглотище"
                                     << "Полиглотище";
    }
    void padsToTen()
    {
        QFETCH(QString, text);
        QFETCH(QString, padded);
        QCOMPARE(ResultsLog::DopProb(text), padded);
    }

    // The expected rows spell out the columns: the date as given and a space, the name cut or
    // padded to ten and followed by six spaces, two counts of ten each, then ten characters of the
    // file name without its folder.
    void rowLayout_data()
    {
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("words");
        QTest::addColumn<int>("errors");
        QTest::addColumn<QString>("dictFile");
        QTest::addColumn<QString>("row");
        QTest::addRow("example") << "12.05.2024"
                                 << "Иван" << 12 << 3 << "/x/животные.ttt"
                                 << "12.05.2024 Иван            12        3         животные.t";
        QTest::addRow("long name cut")
            << "12.05.2024"
            << "Константинопольский" << 12 << 3 << "/x/животные.ttt"
            << "12.05.2024 Константин      12        3         животные.t";
        QTest::addRow("empty name") << "12.05.2024"
                                    << "" << 12 << 3 << "/x/животные.ttt"
                                    << "12.05.2024                 12        3         животные.t";
        // The seven-character date is not padded, so the later columns start three places further
        // left and the row is 54 characters long instead of 57.
        QTest::addRow("short date shifts left")
            << "5/12/24"
            << "Иван" << 12 << 3 << "/x/животные.ttt"
            << "5/12/24 Иван            12        3         животные.t";
        QTest::addRow("nothing done")
            << "12.05.2024"
            << "Полиглот" << 0 << 0 << "a.ttt"
            << "12.05.2024 Полиглот        0         0         a.ttt     ";
        // A ten-digit count fills its column, so the error count follows with no gap: 1234567890
        // and 99 read as one run of digits.
        QTest::addRow("relative name, big counts") << "12.05.2024"
                                                   << "Иван" << 1234567890 << 99 << "сл/дом.ttt"
                                                   << "12.05.2024 Иван            1234567890"
                                                      "99        дом.ttt   ";
    }
    void rowLayout()
    {
        QFETCH(QString, date);
        QFETCH(QString, name);
        QFETCH(int, words);
        QFETCH(int, errors);
        QFETCH(QString, dictFile);
        QFETCH(QString, row);
        QCOMPARE(ResultsLog::makeRow(date, name, words, errors, dictFile), row);
    }

    void exampleRowIs57Characters()
    {
        const QString row = ResultsLog::makeRow("12.05.2024", "Иван", 12, 3, "/x/животные.ttt");
        // 10 for the date, 1 space, 10 for the name, 6 spaces and three columns of 10 make 57.
        // These are characters, not bytes.
        QCOMPARE(row.size(), 57);
        QVERIFY(row.endsWith("животные.t"));
    }

    // The user's short date when it always fits the ten-character field; one
    // that can run past it would lose its year when cut, so the day, month and
    // year are written in digits instead, on every day, short months and the
    // 1st to the 9th included.
    void dateFollowsShortFormatThatFits_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QString>("date");
        const QDate may(2024, 5, 12);
        const QDate december(2026, 12, 22);
        QTest::addRow("Russian") << QLocale(QLocale::Russian) << may << "12.05.2024";
        QTest::addRow("Russian, December") << QLocale(QLocale::Russian) << december << "22.12.2026";
        QTest::addRow("American, not padded") << QLocale(QLocale::English) << may << "5/12/24";
        QTest::addRow("American, December")
            << QLocale(QLocale::English, QLocale::UnitedStates) << december << "12/22/26";
        QTest::addRow("German, short year") << QLocale(QLocale::German) << december << "22.12.26";
        const QDate fifth(2027, 1, 5);
        QTest::addRow("C, too long") << QLocale::c() << december << "22.12.2026";
        // The C locale's short form of this day, 5 Jan 2027, is exactly ten characters, while 22
        // Dec 2026 takes eleven. Digits are still expected, so the choice must depend on the
        // locale and not on the length of the day at hand.
        QTest::addRow("C, early in the month") << QLocale::c() << fifth << "05.01.2027";
        QTest::addRow("C, short month") << QLocale::c() << QDate(2027, 5, 28) << "28.05.2027";
        QTest::addRow("Russian, early in the month")
            << QLocale(QLocale::Russian) << fifth << "05.01.2027";
        QTest::addRow("American, early in the month")
            << QLocale(QLocale::English, QLocale::UnitedStates) << fifth << "1/5/27";
        QTest::addRow("Hungarian, too long") << QLocale(QLocale::Hungarian) << may << "12.05.2024";
        QTest::addRow("Ukrainian") << QLocale(QLocale::Ukrainian) << december << "22.12.26";
    }
    void dateFollowsShortFormatThatFits()
    {
        QFETCH(QLocale, locale);
        QFETCH(QDate, day);
        QFETCH(QString, date);
        QCOMPARE(ResultsLog::rowDate(day, locale), date);
        QVERIFY(date.size() <= 10);
    }

    // A log keeps one form of the date: every day of a year, a leap year's
    // 29 February and the year's last day included, is written the same way.
    void dateKeepsOneFormAllYear_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addRow("C") << QLocale::c();
        QTest::addRow("Russian") << QLocale(QLocale::Russian);
        QTest::addRow("American") << QLocale(QLocale::English, QLocale::UnitedStates);
        QTest::addRow("British") << QLocale(QLocale::English, QLocale::UnitedKingdom);
        QTest::addRow("German") << QLocale(QLocale::German);
        QTest::addRow("Hungarian") << QLocale(QLocale::Hungarian);
    }
    void dateKeepsOneFormAllYear()
    {
        QFETCH(QLocale, locale);
        // 2027 is a common year and 2028 a leap year, so both lengths of February are walked
        // through.
        for (const int year : {2027, 2028}) {
            const QDate first(year, 1, 1);
            // 1 January decides which form the rest of the year must follow. Where the locale's
            // own short form is already dd.MM.yyyy, as in Russian, this is false and the locale's
            // form is expected, which gives the same text.
            const bool digits =
                ResultsLog::rowDate(first, locale) == first.toString("dd.MM.yyyy") &&
                locale.toString(first, QLocale::ShortFormat) != first.toString("dd.MM.yyyy");
            for (QDate day = first; day.year() == year; day = day.addDays(1)) {
                const QString date = ResultsLog::rowDate(day, locale);
                QVERIFY2(date.size() <= 10, qPrintable(date));
                const QString expected = digits ? day.toString("dd.MM.yyyy")
                                                : locale.toString(day, QLocale::ShortFormat);
                QCOMPARE(date, expected);
            }
        }
    }

    void prependsNewestFirst_data()
    {
        QTest::addColumn<QByteArray>("old");
        QTest::addColumn<QByteArray>("rest");
        // 0xE0 is a Windows-1251 letter and, followed by CR, is not valid UTF-8; it must come back
        // as the same byte.
        QTest::addRow("as the program writes it")
            << QByteArray("\xe0\r\nb\r\n") << QByteArray("\xe0\r\nb\r\n");
        QTest::addRow("empty") << QByteArray() << QByteArray();
        QTest::addRow("LF breaks rewritten") << QByteArray("a\nb\n") << QByteArray("a\r\nb\r\n");
        QTest::addRow("LF only, blank line inside")
            << QByteArray("a\n\nb\n") << QByteArray("a\r\n\r\nb\r\n");
        QTest::addRow("LF only, blank lines alone") << QByteArray("\n\n") << QByteArray("\r\n\r\n");
        // The CR LF counts as one break, so the text has a single blank line between a and b, not
        // two.
        QTest::addRow("CR LF after an LF")
            << QByteArray("a\n\r\nb\n") << QByteArray("a\r\n\r\nb\r\n");
        QTest::addRow("lone CR between LFs")
            << QByteArray("a\nb\rc\n") << QByteArray("a\r\nb\r\nc\r\n");
        QTest::addRow("LF-only lines after CR LF")
            << QByteArray("a\r\nb\n\nc\r\n") << QByteArray("a\r\nb\r\n\r\nc\r\n");
        QTest::addRow("blank CR LF lines kept")
            << QByteArray("\r\n\r\na\r\n") << QByteArray("\r\n\r\na\r\n");
        QTest::addRow("no final break") << QByteArray("a\r\nb") << QByteArray("a\r\nb\r\n");
        // The length is given because a QByteArray built from the bare literal would stop at the
        // first NUL and lose the junk. 11 is the ten bytes written out plus the literal's closing
        // NUL.
        QTest::addRow("NUL ends the text")
            << QByteArray("a\r\n\0junk\r\n", 11) << QByteArray("a\r\n");
    }
    void prependsNewestFirst()
    {
        QFETCH(QByteArray, old);
        QFETCH(QByteArray, rest);
        // The file is written even for the empty case, since prepend needs an existing log.
        writeBytes(ResultsLog::fileName, old);
        ResultsLog::prepend(ResultsLog::fileName, "первый");
        // The second call reads what the first one wrote, so line breaks already rewritten must
        // survive another pass unchanged.
        ResultsLog::prepend(ResultsLog::fileName, "второй");
        QCOMPARE(readBytes(ResultsLog::fileName),
                 cp1251("второй") + "\r\n" + cp1251("первый") + "\r\n" + rest);
        QCOMPARE(ResultsLog::load(ResultsLog::fileName).first(), "второй");
    }

    void missingLogIsNotCreated()
    {
        try {
            ResultsLog::prepend(ResultsLog::fileName, "row");
            QFAIL("prepend to a missing log succeeded");
        } catch (const Failure& e) {
            QCOMPARE(e.message(), "Cannot open file Top.top");
        }
        // Hidden entries are listed too, so a leftover lock or temporary file would fail the test
        // as well as a new log.
        QCOMPARE(QDir().entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList());
    }

    void clearLeavesZeroBytes()
    {
        writeBytes(ResultsLog::fileName, "a\r\nb\r\n");
        ResultsLog::clear(ResultsLog::fileName);
        // QFileInfo::size() is 0 for a missing file as well, so the size alone would not show that
        // the log was emptied rather than deleted.
        QVERIFY(QFileInfo::exists(ResultsLog::fileName));
        QCOMPARE(QFileInfo(ResultsLog::fileName).size(), 0);

        QFile::remove(ResultsLog::fileName);
        ResultsLog::clear(ResultsLog::fileName);
        QCOMPARE(QFileInfo(ResultsLog::fileName).size(), 0);
    }

    void clearOverAFolderFails()
    {
        QVERIFY(QDir().mkdir(ResultsLog::fileName));
        try {
            ResultsLog::clear(ResultsLog::fileName);
            QFAIL("clear over a folder succeeded");
        } catch (const Failure& e) {
            QCOMPARE(e.message(), "Cannot create file Top.top");
        }
        // The temporary folder is shared by the whole class and init() removes only a file, so
        // this directory would block the log in later tests.
        QVERIFY(QDir().rmdir(ResultsLog::fileName));
    }

    void twoCopiesSharingTheFolderLoseNoRow()
    {
        // Neither worker can create the log, so it must be there before they start. The old row
        // also marks the bottom, which no prepend may disturb.
        writeBytes(ResultsLog::fileName, cp1251("старая строка") + "\r\n");
        const QStringList tags{"A", "B"};
        TestCopies::runTogether(workerFlag, dir_.path(), tags);

        const QStringList rows = ResultsLog::load(ResultsLog::fileName);
        // 100 rows from each of the two copies and the old one: 201.
        QCOMPARE(rows.size(), 2 * workerRows + 1);
        QCOMPARE(rows.last(), "старая строка");
        for (const QString& tag : tags) {
            // Each copy's rows all there, its newest first.
            QStringList own;
            // The two copies may interleave in any order, so only the order within one tag is
            // compared.
            for (const QString& row : rows) {
                if (row.startsWith(tag + ' '))
                    own << row;
            }
            QStringList expected;
            for (int i = workerRows - 1; i >= 0; --i)
                expected << workerRow(tag, i);
            QCOMPARE(own, expected);
        }
        // With both copies finished, the lock file beside the log must be gone.
        QVERIFY(!QFileInfo::exists("Top.top.lock"));
    }

    void beepFallsBackWithoutSoundServer()
    {
        // The test run has no sound server: each beep returns, and the
        // toolkit's beep stands in for the theme's sound.
        static int fallbacks;
        // The counter is static so that the lambda can reach it without a capture; being static,
        // it keeps its value between runs and is reset here.
        fallbacks = 0;
        CanberraBeeper beeper([] { ++fallbacks; });
        beeper.beep();
        beeper.beep();
        // The fallback may come after beep() has returned, so the event loop is run until both
        // have been counted or the wait times out.
        QTRY_COMPARE(fallbacks, 2);
    }

private:
    // One folder for the life of the test object, deleted with its contents when the object goes.
    QTemporaryDir dir_;
};

// Ties the flag to the worker function, so that a copy started with it runs prependWorker on the
// folder and tag it was given.
ORFELIK_TEST_MAIN_WITH_COPIES(ResultsLogTest, workerFlag, prependWorker)

#include "test_results.moc"
