#pragma once

#include "store/Failure.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTest>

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
        QVERIFY(copy->waitForFinished(240000));
        QCOMPARE(copy->exitStatus(), QProcess::NormalExit);
        QCOMPARE(copy->exitCode(), 0);
    }
}

} // namespace TestCopies
