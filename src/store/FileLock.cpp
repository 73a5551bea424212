#include "store/FileLock.h"

#include "store/Failure.h"

#include <QFileInfo>

FileLock::FileLock(const QString& path) : lock_(path + ".lock")
{
    // QLockFile would open a FIFO or a device standing at the lock's name to
    // read it, and wait there for ever; a link or a folder it cannot remove.
    const QFileInfo existing(lock_.fileName());
    if (existing.isSymLink() || (existing.exists() && !existing.isFile()))
        return;
    if (lock_.tryLock(waitMs))
        return;
    if (lock_.error() != QLockFile::LockFailedError)
        return; // no lock file can be made here
    takeOver();
    if (lock_.tryLock(waitMs) || lock_.error() != QLockFile::LockFailedError ||
        !QFileInfo(lock_.fileName()).isFile())
        return;
    throw Failure(QString("Cannot create file %1").arg(path));
}

void FileLock::takeOver()
{
    // After the wait, a lock still there is removed unless its holder keeps it
    // open: a QLockFile holder keeps a system lock on the open file, which a
    // live copy never lets go of, while the file of a copy that died, an empty
    // one or one copied from another computer is free. The process id in it
    // proves nothing about another computer, and every change under the lock
    // takes milliseconds, so such a lock that outlasts the wait is left over.
    QLockFile removing(lock_.fileName() + ".rmlock");
    // Two copies taking over at once must not remove each other's new lock; a
    // leftover of this guard itself is removed the same way.
    if (!removing.tryLock(waitMs) && removing.removeStaleLockFile())
        removing.tryLock();
    lock_.removeStaleLockFile();
}
