// The time to write one learner's row into a results log that several copies
// of the program write at once (a class finishing together), against a plain
// append of that row. Each contender is this program started again; it writes
// its rows one after another, as fast as it can. The log starts with a
// school year's rows.
//
//   bench_sharedlog [FOLDER...]
//
// With no folder, a temporary one on the local disk. With several (one mount
// of a network share per "computer"), contender i writes through folder i
// modulo their number; they must all show the same share.
//
// ORFELIK_BENCH_ON, when set, is a program that runs a contender on a computer
// of its own: it is called with the contender's number and the command, and
// the contenders start on ORFELIK_BENCH_GO (a file all of them see at once; a
// network file system may show a file another computer made only seconds
// later) instead of FOLDER/.go.
#include "app/Application.h"
#include "store/Failure.h"
#include "store/FileLock.h"
#include "store/LineFile.h"
#include "store/ResultsLog.h"
#include "support/EscapedFailures.h"
#include "support/Measure.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int oldRows = 2000;
constexpr int rowsEach = 10;

QString row(int contender, int i)
{
    return ResultsLog::makeRow("13.05.2024", QString("Уч%1-%2").arg(contender).arg(i), 12, 3,
                               "животные.ttt");
}

// A contender: waits for the start file, then writes its rows and prints the
// time of each in milliseconds, or "failed" for a row whose save reported a
// failure (as the program would show it): a row not kept but told.
int contend(const QString& folder, int contender, const QString& go)
{
    const QString log = folder + '/' + ResultsLog::fileName;
    while (!QFile::exists(go))
        QThread::msleep(1);
    for (int i = 0; i < rowsEach; ++i) {
        QElapsedTimer timer;
        timer.start();
        try {
            ResultsLog::prepend(log, row(contender, i));
            std::printf("%.3f\n", timer.nsecsElapsed() / 1e6);
        } catch (const Failure& failure) {
            std::printf("failed after %.0f ms: %s\n", timer.nsecsElapsed() / 1e6,
                        qPrintable(failure.message()));
        }
        std::fflush(stdout);
    }
    return 0;
}

// A plain append of one row, synced like the program's saves.
double plainAppendMs(const QString& log)
{
    const QByteArray bytes = LineFile::encode({row(0, 0)});
    std::vector<double> times;
    for (int i = 0; i < rowsEach * 5; ++i) {
        QElapsedTimer timer;
        timer.start();
        const int fd = ::open(QFile::encodeName(log).constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
        if (fd < 0 || ::write(fd, bytes.constData(), bytes.size()) != bytes.size())
            std::abort();
        ::fsync(fd);
        ::close(fd);
        times.push_back(timer.nsecsElapsed() / 1e6);
    }
    return median(times);
}

void freshLog(const QString& log)
{
    QStringList rows;
    for (int i = 0; i < oldRows; ++i)
        rows << row(9999, i);
    LineFile::save(log, rows);
}

} // namespace

int main(int argc, char** argv)
{
    EscapedFailures escaped;
    Application app(argc, argv, escaped);
    if (argc == 5 && QByteArray(argv[1]) == "--contend")
        return contend(QString::fromLocal8Bit(argv[2]), QByteArray(argv[3]).toInt(),
                       QString::fromLocal8Bit(argv[4]));

    QTemporaryDir local;
    QStringList folders;
    for (int i = 1; i < argc; ++i)
        folders << QDir(QString::fromLocal8Bit(argv[i])).absolutePath();
    if (folders.isEmpty())
        folders << local.path();
    const QString log = folders.first() + '/' + ResultsLog::fileName;
    const QString on = qEnvironmentVariable("ORFELIK_BENCH_ON");
    const QString go =
        on.isEmpty() ? folders.first() + "/.go" : qEnvironmentVariable("ORFELIK_BENCH_GO");

    freshLog(log);
    const double append = plainAppendMs(log);
    std::printf("results log of %d rows in %s%s; %d rows per contender\n", oldRows,
                qPrintable(folders.first()),
                folders.size() > 1 ? qPrintable(QString(" (%1 mounts)").arg(folders.size())) : "",
                rowsEach);
    std::printf("%-12s %12s %12s %12s %8s %14s\n", "contenders", "median ms", "max ms", "rows kept",
                "failed", "plain append");
    for (const int contenders : {1, 5, 20}) {
        freshLog(log);
        QFile::remove(go);
        std::vector<std::unique_ptr<QProcess>> copies;
        for (int c = 0; c < contenders; ++c) {
            auto copy = std::make_unique<QProcess>();
            const QStringList command{"--contend", folders[c % folders.size()], QString::number(c),
                                      go};
            if (on.isEmpty())
                copy->start(QCoreApplication::applicationFilePath(), command);
            else
                copy->start(
                    on, QStringList{QString::number(c), QCoreApplication::applicationFilePath()} +
                            command);
            copy->waitForStarted();
            copies.push_back(std::move(copy));
        }
        // Time for every contender to be up and waiting.
        QThread::msleep(on.isEmpty() ? 500 : 5000);
        QFile(go).open(QIODevice::WriteOnly);
        std::vector<double> times;
        int failed = 0;
        for (auto& copy : copies) {
            copy->waitForFinished(600000);
            for (const QByteArray& line : copy->readAllStandardOutput().split('\n')) {
                if (line.startsWith("failed")) {
                    std::fprintf(stderr, "%s\n", line.constData());
                    ++failed;
                } else if (!line.isEmpty()) {
                    times.push_back(line.toDouble());
                }
            }
        }
        const qsizetype kept = LineFile::load(log).size() - oldRows;
        std::printf("%-12d %12.1f %12.1f %8lld/%-3d %8d %14.2f\n", contenders, median(times),
                    times.empty() ? 0.0 : *std::max_element(times.begin(), times.end()),
                    static_cast<long long>(kept), contenders * rowsEach, failed, append);
    }
    QFile::remove(go);
    return 0;
}
