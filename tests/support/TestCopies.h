#pragma once

#include "store/Failure.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <QThread>

#include <functional>
#include <memory>
#include <vector>

// A test of what copies of the program writing one file at the same time
// leave in it starts copies of the test program itself, as the programs of
// other computers: each copy is given a flag and two arguments, runs its
// work on them instead of the tests and exits.
namespace TestCopies {

// The work of a copy: exits with what it returns.
using Work = int (*)(const QString& first, const QString& second);

inline bool isCopy(int argc, char** argv, const char* flag)
{
    return argc == 4 && QByteArray(argv[1]) == flag;
}

// In a copy: runs work on its two arguments; a failure is said on standard
// error and exits 1.
inline int runCopy(int argc, char** argv, Work work)
{
    QCoreApplication app(argc, argv);
    try {
        return work(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    } catch (const Failure& e) {
        qWarning("%s", e.what());
        return 1;
    }
}

// What the copy with that process id has done so far, as the system counts
// it: its state, its processor time and its reads and writes; empty once it
// has ended (whether or not it is still there to be reaped).
inline QByteArray activityOf(qint64 pid)
{
    QFile stat(QString("/proc/%1/stat").arg(pid));
    if (pid <= 0 || !stat.open(QIODevice::ReadOnly))
        return {};
    const QByteArray line = stat.readAll();
    // The fields after the program's name (in parentheses): the state, then
    // the processor times as the 12th and 13th.
    const QByteArrayList fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13 || fields[0] == "Z" || fields[0] == "X")
        return {};
    QFile io(QString("/proc/%1/io").arg(pid));
    return fields[0] + ' ' + fields[11] + ' ' + fields[12] + ' ' +
           (io.open(QIODevice::ReadOnly) ? io.readAll() : QByteArray());
}

// Whether the copy with that process id is stopped (SIGSTOP).
inline bool isStopped(qint64 pid)
{
    QFile stat(QString("/proc/%1/stat").arg(pid));
    if (pid <= 0 || !stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    return line.mid(line.lastIndexOf(')') + 2, 1) == "T";
}

enum class Waited { done, ended, stuck };

// Waits, looking every pollMs, until done() holds while the copy with that
// process id runs. A busy machine slows a copy down without end, so the
// wait has no deadline as such: it gives up only on a copy that did nothing
// at all (no processor time, no reads or writes, no wait for the disk) for
// idleMs.
inline Waited waitWhileBusy(qint64 pid, const std::function<bool()>& done, int pollMs = 10,
                            int idleMs = 60000)
{
    QByteArray seen;
    QDeadlineTimer idle(idleMs);
    for (;;) {
        if (done())
            return Waited::done;
        const QByteArray now = activityOf(pid);
        if (now.isEmpty())
            return done() ? Waited::done : Waited::ended;
        if (now != seen || now.startsWith('D')) {
            seen = now;
            idle.setRemainingTime(idleMs);
        } else if (idle.hasExpired()) {
            return Waited::stuck;
        }
        if (pollMs > 0)
            QThread::msleep(pollMs);
    }
}

// Waits until the copy has ended, however long it takes while it works
// (see waitWhileBusy); false when it stands still. Its end is known from
// the system, not from QProcess, which may reap it long after.
inline bool waitForEnd(QProcess& copy)
{
    const qint64 pid = copy.processId();
    const auto never = [] { return false; };
    if (pid > 0 && waitWhileBusy(pid, never, 50) == Waited::stuck)
        return false;
    copy.waitForFinished(60000);
    return copy.state() == QProcess::NotRunning;
}

// In the test: starts a copy for each of seconds, all at once, each given
// flag, first and its second, and waits until every one has ended with 0.
inline void runTogether(const QString& flag, const QString& first, const QStringList& seconds)
{
    std::vector<std::unique_ptr<QProcess>> copies;
    for (const QString& second : seconds) {
        auto copy = std::make_unique<QProcess>();
        copy->setProcessChannelMode(QProcess::ForwardedChannels);
        copy->start(QCoreApplication::applicationFilePath(), {flag, first, second});
        copies.push_back(std::move(copy));
    }
    for (auto& copy : copies) {
        QVERIFY(waitForEnd(*copy));
        QCOMPARE(copy->exitStatus(), QProcess::NormalExit);
        QCOMPARE(copy->exitCode(), 0);
    }
}

} // namespace TestCopies
