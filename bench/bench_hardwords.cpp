// Opening the hard words window on a 100,000-line record of wrong tries, and
// adding a finished test's wrong tries to it, against the floors of reading
// and decoding the file and of a plain append of the same lines.
#include "app/Application.h"
#include "store/ErrorRecord.h"
#include "store/LineFile.h"
#include "support/EscapedFailures.h"
#include "support/Measure.h"
#include "support/PaintOnceDialogs.h"
#include "ui/Dialogs.h"
#include "ui/Hard.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <cstdio>
#include <optional>
#include <unistd.h>
#include <vector>

namespace {

constexpr int lineCount = 100'000;
constexpr int termCount = 200;
constexpr int runs = 7;

} // namespace

int main(int argc, char** argv)
{
    // Offscreen even where a display exists, unless the caller has named a platform, so that a
    // desktop's drawing does not enter the times.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    EscapedFailures escaped;
    Application app(argc, argv, escaped);
    PaintOnceDialogs script("HardTable");

    QTemporaryDir dir;
    QDir::setCurrent(dir.path());
    const QString record = "Звери.err";
    QStringList terms;
    for (int i = 0; i < termCount; ++i)
        terms << QString("слово%1").arg(i);
    // A class of 30 over a school year: each line a learner, a term and a
    // misspelling of it, times spread over a year.
    QStringList lines;
    lines.reserve(lineCount);
    const QDateTime start(QDate(2026, 1, 10), QTime(9, 0));
    for (int i = 0; i < lineCount; ++i) {
        // 7919 shares no factor with 200, so all the terms come up, in scattered order (0, 119,
        // 38, 157...), before one repeats. The largest product, 99,999 * 7919, is about 792
        // million and fits an int; beyond some 271,000 lines it would overflow.
        const QString& term = terms[(i * 7919) % termCount];
        lines << ErrorRecord::makeLine(start.addSecs(i * 300), QString("Ученик %1").arg(i % 30),
                                       {term, term.left(3) + QString::number(i % 4)});
    }
    LineFile::save(record, lines);
    lines.clear();
    // Taken before the runs, since the appends below make the file longer.
    const qint64 bytes = QFileInfo(record).size();
    // One step of 300 seconds after the last line, so the added tries are the newest in the
    // record.
    const QDateTime now = start.addSecs(qint64(lineCount) * 300);
    const QList<ErrorRecord::WrongTry> finished{
        {"слово1", "сло1"}, {"слово2", "сло2"}, {"слово1", "слва"}};
    // Encoded ahead of the timing, so the floor pays only for opening, writing and syncing, with
    // the same three lines that ErrorRecord::append is given.
    const QByteArray finishedBytes =
        LineFile::encode({ErrorRecord::makeLine(now, "Иван", finished[0]),
                          ErrorRecord::makeLine(now, "Иван", finished[1]),
                          ErrorRecord::makeLine(now, "Иван", finished[2])});

    // Built once, outside the timer: the figure for opening covers Execute alone.
    THardForm form(script);
    std::vector<double> decode, open, plainAppend, append;
    for (int run = 0; run < runs; ++run) {
        decode.push_back(timeMs([&] {
            volatile qsizetype size = LineFile::load(record).size();
            (void)size;
        }));
        open.push_back(timeMs([&] { form.Execute(record, terms, now); }));
        // The floor appends to a copy as long as the record itself. QFile::copy does not
        // overwrite, so the copy has to be removed before the next run.
        QFile::copy(record, "plain.err");
        plainAppend.push_back(timeMs([&] {
            QFile file("plain.err");
            file.open(QIODevice::Append);
            file.write(finishedBytes);
            // The bytes must leave QFile's own buffer first, because fsync only covers what the
            // system has already been given.
            file.flush();
            ::fsync(file.handle());
        }));
        QFile::remove("plain.err");
        // Last in the run, because it changes the record the other steps read. Three lines a run
        // add 21 to 100,000, too few to shift the medians.
        append.push_back(timeMs([&] { ErrorRecord::append(record, now, "Иван", finished); }));
    }

    std::printf("record of wrong tries: %d lines, %.1f MB, %d terms; median of %d runs\n",
                lineCount, bytes / 1e6, termCount, runs);
    std::printf("%-34s %10s\n", "operation", "ms");
    std::printf("%-34s %10.1f\n", "read and decode (floor)", median(decode));
    // The target moves with the machine: a floor of 40 ms allows 60. It is only printed; the exit
    // code stays 0 when it is missed.
    std::printf("%-34s %10.1f   target < %.1f (1.5x floor)\n", "open the hard words window",
                median(open), 1.5 * median(decode));
    std::printf("%-34s %10.2f\n", "plain append of 3 lines (floor)", median(plainAppend));
    std::printf("%-34s %10.2f\n", "append a test's 3 wrong tries", median(append));
    return 0;
}
