#pragma once

#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

inline double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// A figure of this process from /proc/self/status in MB, such as "VmRSS:"
// (resident now) or "VmHWM:" (the peak resident set so far); -1 if unknown.
inline double statusMb(const char* field)
{
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').first().toDouble() / 1024;
    }
    return -1;
}

// The median of runs of a piece of work, in milliseconds.
inline double medianMs(int runs, const std::function<void()>& work)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        times.push_back(timer.nsecsElapsed() / 1e6);
    }
    return median(std::move(times));
}

// One line of a results table: a figure beside its floor.
inline void report(const char* what, double ms, const char* floorName, double floorMs)
{
    std::printf("| %-44s | %9.2f ms | %-36s | %9.2f ms | %5.2fx |\n", what, ms, floorName, floorMs,
                floorMs > 0 ? ms / floorMs : 0.0);
}

inline void reportHeader()
{
    std::printf("| %-44s | %12s | %-36s | %12s | %6s |\n", "measure", "time", "floor", "floor time",
                "ratio");
    std::printf("|%s|%s|%s|%s|%s|\n", std::string(46, '-').c_str(), std::string(14, '-').c_str(),
                std::string(38, '-').c_str(), std::string(14, '-').c_str(),
                std::string(8, '-').c_str());
}
