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
#include "app/Application.h"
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
// time of each in milliseconds.
int contend(const QString& folder, int contender)
{
    const QString log = folder + '/' + ResultsLog::fileName;
    while (!QFile::exists(folder + "/.go"))
        QThread::msleep(1);
    for (int i = 0; i < rowsEach; ++i) {
        QElapsedTimer timer;
        timer.start();
        ResultsLog::prepend(log, row(contender, i));
        std::printf("%.3f\n", timer.nsecsElapsed() / 1e6);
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
    if (argc == 4 && QByteArray(argv[1]) == "--contend")
        return contend(QString::fromLocal8Bit(argv[2]), QByteArray(argv[3]).toInt());

    QTemporaryDir local;
    QStringList folders;
    for (int i = 1; i < argc; ++i)
        folders << QDir(QString::fromLocal8Bit(argv[i])).absolutePath();
    if (folders.isEmpty())
        folders << local.path();
    const QString log = folders.first() + '/' + ResultsLog::fileName;

    freshLog(log);
    const double append = plainAppendMs(log);
    std::printf("results log of %d rows in %s%s; %d rows per contender\n", oldRows,
                qPrintable(folders.first()),
                folders.size() > 1 ? qPrintable(QString(" (%1 mounts)").arg(folders.size())) : "",
                rowsEach);
    std::printf("%-12s %12s %12s %12s %14s\n", "contenders", "median ms", "max ms", "rows kept",
                "plain append");
    for (const int contenders : {1, 5, 20}) {
        freshLog(log);
        QFile::remove(folders.first() + "/.go");
        std::vector<std::unique_ptr<QProcess>> copies;
        for (int c = 0; c < contenders; ++c) {
            auto copy = std::make_unique<QProcess>();
            copy->start(QCoreApplication::applicationFilePath(),
                        {"--contend", folders[c % folders.size()], QString::number(c)});
            copy->waitForStarted();
            copies.push_back(std::move(copy));
        }
        QThread::msleep(500);
        QFile(folders.first() + "/.go").open(QIODevice::WriteOnly);
        std::vector<double> times;
        for (auto& copy : copies) {
            copy->waitForFinished(600000);
            for (const QByteArray& line : copy->readAllStandardOutput().split('\n')) {
                if (!line.isEmpty())
                    times.push_back(line.toDouble());
            }
        }
        const qsizetype kept = LineFile::load(log).size() - oldRows;
        std::printf("%-12d %12.1f %12.1f %8lld/%-3d %14.2f\n", contenders, median(times),
                    *std::max_element(times.begin(), times.end()), static_cast<long long>(kept),
                    contenders * rowsEach, append);
    }
    QFile::remove(folders.first() + "/.go");
    return 0;
}
