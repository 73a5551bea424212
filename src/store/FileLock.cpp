#include "store/FileLock.h"

#include "store/Failure.h"
#include "store/Folders.h"
#include "store/LineFile.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSysInfo>
#include <QThread>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A lock file is a few short lines; anything longer is no lock of ours.
constexpr qint64 maxLockBytes = 4096;
// The beat count: a fixed width, so the file never changes its size while held.
constexpr int beatDigits = 10;

QByteArray encoded(const QString& path)
{
    return QFile::encodeName(path);
}

qint64 nowMs()
{
    static const QElapsedTimer clock = [] {
        QElapsedTimer started;
        started.start();
        return started;
    }();
    return clock.elapsed();
}

QString hostName()
{
    const QString& set = FileLock::times().hostName;
    return set.isEmpty() ? QSysInfo::machineHostName() : set;
}

QByteArrayList linesOf(const QByteArray& bytes)
{
    QByteArrayList lines = bytes.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// Whether the lock was written on this computer. Another computer's process
// ids name nothing here.
bool writtenHere(const QByteArrayList& lines)
{
    if (lines.size() < 3 || QString::fromUtf8(lines[2]) != hostName())
        return false;
    return lines.size() < 4 || lines[3].isEmpty() || lines[3] == QSysInfo::machineUniqueId();
}

// Whether the lock was written on this computer by a process that is gone:
// one that ended, or one of an earlier boot.
bool leftByTheDead(const QByteArray& bytes)
{
    const QByteArrayList lines = linesOf(bytes);
    if (!writtenHere(lines))
        return false;
    if (lines.size() >= 5 && !lines[4].isEmpty() && lines[4] != QSysInfo::bootUniqueId())
        return true;
    bool number = false;
    const qint64 pid = lines[0].toLongLong(&number);
    return number && pid > 0 && ::kill(pid_t(pid), 0) != 0 && errno == ESRCH;
}

// Whether something holds the system's lock on the file at path: a live holder
// on this computer, or on another one where the server shares such locks.
bool lockedBySystem(const QString& path)
{
    const int fd = ::open(encoded(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return false;
    const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return locked;
}

std::optional<QByteArray> readLock(const QString& path)
{
    return ReadFresh(path, maxLockBytes);
}

// The name of the new file a write under the hold of that token makes.
QString newFileName(const QByteArray& token)
{
    return ".orfelik-" + QString::fromLatin1(token) + ".new";
}

// Whether a lock's line is a token this program writes: a number in hex.
bool isToken(const QByteArray& line)
{
    return !line.isEmpty() && line.size() <= 16 &&
           std::all_of(line.cbegin(), line.cend(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// Removes the new file the holder of a lock that was taken over may be about
// to put in place of the file at path.
void withdrawChange(const QString& path, const QByteArray& lock)
{
    const QByteArrayList lines = linesOf(lock);
    if (lines.size() >= 6 && isToken(lines[5]))
        ::unlink(encoded(LineFile::newFilePath(path, newFileName(lines[5]))).constData());
}

} // namespace

FileLock::Times& FileLock::times()
{
    static Times shared;
    return shared;
}

FileLock::FileLock(const QString& path, const LockWait& wait)
    : path_(path), lockPath_(path + ".lock"),
      token_(QByteArray::number(QRandomGenerator::system()->generate64(), 16))
{
    const Times& times = FileLock::times();
    contents_ = QByteArray::number(QCoreApplication::applicationPid()) + '\n' +
                QFileInfo(QCoreApplication::applicationFilePath()).fileName().toUtf8() + '\n' +
                hostName().toUtf8() + '\n' + QSysInfo::machineUniqueId() + '\n' +
                QSysInfo::bootUniqueId() + '\n' + token_ + '\n' + QByteArray(beatDigits, '0') +
                '\n';

    const QDeadlineTimer limit(times.limitMs);
    const QDeadlineTimer quiet(times.quietMs);
    Try state = attempt();
    while (state == Try::busy && !quiet.hasExpired() && !limit.hasExpired()) {
        QThread::msleep(50);
        state = attempt();
    }
    if (state == Try::busy) {
        const auto tryAgain = [&] {
            state = attempt();
            return state != Try::busy || limit.hasExpired();
        };
        if (wait) {
            if (!wait(seenOtherComputer_, tryAgain) && state == Try::busy)
                state = Try::cannot;
        } else {
            while (!tryAgain())
                QThread::msleep(100);
        }
    }
    if (state != Try::taken) {
        release();
        throw Failure(QString("Cannot create file %1").arg(path));
    }
}

FileLock::~FileLock()
{
    release();
}

void FileLock::release()
{
    if (beater_.joinable()) {
        {
            const std::lock_guard guard(beatMutex_);
            stopping_ = true;
        }
        beatWake_.notify_all();
        beater_.join();
    }
    // Only our own lock is removed: one taken over meanwhile is another's now.
    if (ownFile_ && held())
        ::unlink(encoded(lockPath_).constData());
    ownFile_ = false;
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

bool FileLock::held() const
{
    // The system's lock on the file itself is never taken over.
    if (!ownFile_)
        return true;
    const std::optional<QByteArray> bytes = readLock(lockPath_);
    if (!bytes)
        return false;
    const QByteArrayList lines = linesOf(*bytes);
    return lines.size() >= 6 && lines[5] == token_;
}

LineFile::Guard FileLock::guard() const
{
    // The system's lock on the file itself is never taken over.
    return {[this] { return held(); }, ownFile_ ? newFileName(token_) : QString()};
}

FileLock::Try FileLock::attempt()
{
    struct stat status = {};
    if (::lstat(encoded(lockPath_).constData(), &status) == 0 && !S_ISREG(status.st_mode))
        return lockTheFileItself();
    return create();
}

FileLock::Try FileLock::create()
{
    const int fd = ::open(encoded(lockPath_).constData(),
                          O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd >= 0) {
        // The lock must be on the server, whole, before anyone reads it; on
        // this computer's own disk the others read it from memory at once.
        network_ = OnNetworkFileSystem(fd);
        const bool written =
            ::write(fd, contents_.constData(), contents_.size()) == contents_.size() &&
            (!network_ || ::fsync(fd) == 0 || errno == EINVAL);
        if (!written) {
            ::close(fd);
            ::unlink(encoded(lockPath_).constData());
            return Try::cannot;
        }
        // Where the system's locks are shared, they tell others we live. Not
        // on an SMB share: there the server would keep every other computer
        // from reading the lock file, so none could see its beat, and each
        // one's open of it would first wait for the lock to reach the server.
        if (!OnSmbShare(fd))
            ::flock(fd, LOCK_EX | LOCK_NB);
        fd_ = fd;
        ownFile_ = true;
        beater_ = std::thread([this] { beat(); });
        return Try::taken;
    }
    const int error = errno;
    // The folder takes no new files (the save writes the file in place), or
    // the file's name is as long as names go.
    if (error == EACCES || error == EROFS || error == ENAMETOOLONG)
        return lockTheFileItself();
    const std::optional<QByteArray> bytes = readLock(lockPath_);
    // A FUSE file system may answer a racing exclusive create with EPERM.
    if (error == EEXIST || bytes || QFileInfo::exists(lockPath_)) {
        failingSinceMs_ = -1;
        watch(bytes.value_or(QByteArray()));
        return Try::busy;
    }
    // No lock there, and none can be made just now (EPERM, ENOENT, EIO): tried
    // again for a moment, then reported.
    if (failingSinceMs_ < 0)
        failingSinceMs_ = nowMs();
    return nowMs() - failingSinceMs_ >= FileLock::times().quietMs ? Try::cannot : Try::busy;
}

FileLock::Try FileLock::lockTheFileItself()
{
    if (fd_ < 0) {
        fd_ = ::open(encoded(path_).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
        // No file to lock: the write itself will say whether one can be made.
        if (fd_ < 0)
            return Try::taken;
    }
    if (::flock(fd_, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK)
        return Try::taken;
    seenOtherComputer_ = false;
    return Try::busy;
}

void FileLock::watch(const QByteArray& bytes)
{
    const qint64 now = nowMs();
    if (bytes != seen_ || seenSinceMs_ < 0) {
        seen_ = bytes;
        seenSinceMs_ = now;
    }
    seenOtherComputer_ = !writtenHere(linesOf(bytes));
    if (leftByTheDead(bytes) || now - seenSinceMs_ >= FileLock::times().staleMs)
        takeOver(bytes);
}

void FileLock::takeOver(const QByteArray& seen)
{
    if (lockedBySystem(lockPath_))
        return;
    // Moved aside first, under a name of this hold alone: of several copies
    // taking over at once only one moves the file, and one that moved a lock
    // made since it looked puts it back.
    const QString aside = lockPath_ + ".stale-" + QString::fromLatin1(token_);
    if (::rename(encoded(lockPath_).constData(), encoded(aside).constData()) != 0)
        return;
    if (readLock(aside).value_or(QByteArray()) != seen) {
        if (::link(encoded(aside).constData(), encoded(lockPath_).constData()) != 0) {
            // Not put back: another copy's lock has taken the name since, or the
            // file system has no hard links. Nothing is lost: the holder of the
            // lock moved aside asks held() before it commits, finds the lock no
            // longer its own and starts again under a new one.
        }
    } else
        withdrawChange(path_, seen);
    ::unlink(encoded(aside).constData());
    seenSinceMs_ = -1;
}

void FileLock::beat()
{
    const off_t offset = off_t(contents_.size()) - beatDigits - 1;
    std::unique_lock guard(beatMutex_);
    for (qint64 count = 1;; ++count) {
        if (beatWake_.wait_for(guard, std::chrono::milliseconds(FileLock::times().beatMs),
                               [this] { return stopping_; }))
            return;
        const QByteArray digits =
            QByteArray::number(count % 10000000000LL).rightJustified(beatDigits, '0');
        // A failing beat is no failure yet: the writer asks held() before it commits.
        if (::pwrite(fd_, digits.constData(), digits.size(), offset) == digits.size() && network_)
            ::fdatasync(fd_);
    }
}

void WithLock(const QString& path, const LockWait& wait,
              const std::function<void(const FileLock&)>& change)
{
    // A lock taken over again and again means a stall that does not end.
    constexpr int rounds = 5;
    for (int round = 1;; ++round) {
        const FileLock lock(path, wait);
        try {
            change(lock);
            return;
        } catch (const LineFile::NotCommitted&) {
            if (round == rounds)
                throw Failure(QString("Cannot create file %1").arg(path));
        }
    }
}
