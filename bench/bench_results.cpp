// Opening the results window on a 1,000,000-row log and prepending one row to
// it, against the floor of copying and reading the file.
#include "app/Application.h"
#include "store/LineFile.h"
#include "store/ResultsLog.h"
#include "support/EscapedFailures.h"
#include "support/Measure.h"
#include "support/PaintOnceDialogs.h"
#include "ui/Dialogs.h"
#include "ui/Top.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QListView>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

namespace {

constexpr int rowCount = 1'000'000;
constexpr int runs = 5;

} // namespace

int main(int argc, char** argv)
{
    // Has to be set before Application is built; a platform named by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    EscapedFailures escaped;
    Application app(argc, argv, escaped);
    PaintOnceDialogs script("ListTop");

    QTemporaryDir dir;
    QDir::setCurrent(dir.path());
    QStringList rows;
    rows.reserve(rowCount);
    // 997 shares no factor with 100 or 7, so a learner's name returns with the same two numbers
    // only after 697,900 rows.
    for (int i = 0; i < rowCount; ++i)
        rows << ResultsLog::makeRow("12.05.2024", QString("Ученик%1").arg(i % 997), i % 100, i % 7,
                                    "животные.ttt");
    LineFile::save(ResultsLog::fileName, rows);
    // The million strings are released before timing starts, so they do not sit in memory beside
    // the lists loaded below.
    rows.clear();
    const qint64 bytes = QFileInfo(ResultsLog::fileName).size();

    std::vector<double> copy, read, decode, open, prepend;
    for (int run = 0; run < runs; ++run) {
        // QFile::copy fails when the target exists, and would then be timed doing nothing. The
        // removal stays outside the timer.
        QFile::remove("copy.top");
        copy.push_back(timeMs([] { QFile::copy(ResultsLog::fileName, "copy.top"); }));
        read.push_back(timeMs([] {
            QFile file(ResultsLog::fileName);
            file.open(QIODevice::ReadOnly);
            volatile qsizetype size = file.readAll().size();
            (void)size;
        }));
        // Includes reading the file, so the cost of decoding alone is this figure less the one
        // before.
        decode.push_back(timeMs([] {
            volatile qsizetype size = ResultsLog::load(ResultsLog::fileName).size();
            (void)size;
        }));
        // The form is built and destroyed inside the timer, so each run pays for a new window as
        // well as for loading and showing the log.
        open.push_back(timeMs([&script] {
            TTopForm form(script);
            form.Execute();
        }));
        // Comes last because it alters the log: each run starts with one row more than the one
        // before, and five rows in a million do not shift the medians.
        prepend.push_back(timeMs([] {
            ResultsLog::prepend(ResultsLog::fileName,
                                ResultsLog::makeRow("13.05.2024", "Иван", 12, 3, "животные.ttt"));
        }));
    }

    std::printf("results log: %d rows, %.1f MB; median of %d runs\n", rowCount, bytes / 1e6, runs);
    std::printf("%-28s %10s\n", "operation", "ms");
    std::printf("%-28s %10.1f\n", "copy the file (floor)", median(copy));
    std::printf("%-28s %10.1f\n", "read the file (floor)", median(read));
    std::printf("%-28s %10.1f\n", "read and decode (floor)", median(decode));
    // This target is a fixed second, whatever the machine, while the one for prepending follows
    // the measured copy: a copy of 50 ms allows 100. Neither affects the exit code.
    std::printf("%-28s %10.1f   target < 1000\n", "open the results window", median(open));
    std::printf("%-28s %10.1f   target < %.1f (2x copy)\n", "prepend one row", median(prepend),
                2 * median(copy));
    return 0;
}
