#pragma once

#include "store/LineFile.h"

#include <QByteArray>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

// How a change waits for a lock that another copy of the program holds:
// otherComputer says whether that copy runs elsewhere; tryAgain is called every
// tenth of a second or so and returns true once the wait is over (the lock is
// taken, or the wait has gone on too long). The wait returns false when the
// user gave up. No wait at all (an empty function) waits without a word.
using LockWait = std::function<bool(bool otherComputer, const std::function<bool()>& tryAgain)>;

// Held around every change of a shared file (the results log, a dictionary),
// so copies of the program sharing it, on this computer or on others sharing
// the folder over the network, take turns and none loses the other's change.
// The lock is the file path + ".lock", beside the name the program uses
// (never beside what a link leads to, which may be anywhere); each change
// holds it for milliseconds and never across a window the user keeps open.
//
// The lock file says who holds it: process id, program, host name, the
// machine's and the boot's ids (the lines QLockFile writes, so a lock of an
// older copy of the program is read the same way), then a token of this hold
// and a beat count. While it holds the lock, a copy rewrites the beat count
// every second; a copy on another computer cannot ask whether a process is
// alive, but it can see whether the beat goes on. So:
// - a lock of a process that died on this computer (or before the last boot)
//   is taken over at once;
// - any other lock (another computer's, an empty or garbled one, a live but
//   stopped copy's) is taken over only when its bytes have not changed for
//   the stale time, 20 s, as this copy measures it on its own clock: clocks of
//   the computers in a room need not agree, and network file systems keep
//   sizes and times of a file they cache for many seconds, but they hand out
//   the bytes as they are on a fresh read;
// - a holder that keeps a system lock on the file (this computer, an NFS
//   server with locking) is never taken over while it lives.
// Being taken over is possible all the same (a copy stopped longer than the
// stale time): a writer therefore asks held() right before it commits, and
// when the lock is no longer its own it commits nothing and starts again
// under a new lock (see WithLock). A writer may also be held up between that
// question and its commit; so it writes its new file under a name of its hold
// (guard()), and whoever takes the lock over removes that file first: the
// late commit then finds nothing to put in place.
//
// Waiting is bounded and visible: after a quiet moment the wait function is
// asked (the program shows why it waits, with a way to give up); giving up, a
// lock that never frees within the limit, or a lock file that cannot be made
// (retried for a moment first) end in "Cannot create file <path>".
//
// Where no lock file can stand beside the file (a folder, a FIFO or a link
// at its name; a folder that takes no new files, where the file is then
// written in place), the file itself is locked with the system's lock, which
// copies on this computer and on an NFS server with locking respect.
class FileLock {
public:
    struct Times {
        int beatMs = 1000;   // how often a holder shows it is alive
        int staleMs = 20000; // how long a lock must stand unchanged to be taken over
        int quietMs = 1500;  // how long a wait goes on before the user is told
        int limitMs = 60000; // how long a wait goes on at most
        QString hostName;    // this computer's name; empty: the system's
    };
    // The times and the host name every lock of this process uses.
    static Times& times();

    explicit FileLock(const QString& path, const LockWait& wait = {});
    ~FileLock();

    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // Whether the lock file is still this hold's, read afresh.
    bool held() const;
    // What a write under this lock is told: held(), and the name of its new
    // file.
    LineFile::Guard guard() const;

private:
    enum class Try { taken, busy, cannot };
    Try attempt();
    Try create();
    Try lockTheFileItself();
    void release();
    void watch(const QByteArray& bytes);
    void takeOver(const QByteArray& seen);
    void beat();

    QString path_;
    QString lockPath_;
    QByteArray token_;
    QByteArray contents_;
    int fd_ = -1;
    bool ownFile_ = false; // a lock file of ours, not the system's lock on the file
    bool network_ = false; // the lock file is on a network file system

    // What the lock file held when last read, and since when (this copy's clock).
    QByteArray seen_;
    qint64 seenSinceMs_ = -1;
    bool seenOtherComputer_ = false;
    qint64 failingSinceMs_ = -1;

    std::mutex beatMutex_;
    std::condition_variable beatWake_;
    bool stopping_ = false;
    std::thread beater_;
};

// Runs change(lock) under a lock on path; when the lock was lost before the
// change committed (LineFile::NotCommitted), runs the whole change again
// under a new lock.
void WithLock(const QString& path, const LockWait& wait,
              const std::function<void(const FileLock&)>& change);
