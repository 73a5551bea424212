#pragma once

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringEncoder>
#include <QTest>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

// The system's own words for an error code, in the locale the tests run in:
// "No such file or directory" in C, "Нет такого файла или каталога" in ru_RU.
inline QString systemMessage(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

// What a folder holds, entry by entry: file bytes, folders, link targets.
// Two snapshots are equal when nothing below the folder was changed.
inline QMap<QString, QByteArray> snapshot(const QString& root)
{
    QMap<QString, QByteArray> entries;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info = it.fileInfo();
        const QString name = QDir(root).relativeFilePath(path);
        if (info.isSymLink()) {
            entries[name] = "link:" + QFile::encodeName(info.symLinkTarget());
        } else if (info.isDir()) {
            entries[name] = "folder";
        } else if (struct stat status{};
                   ::stat(QFile::encodeName(path).constData(), &status) != 0 ||
                   !S_ISREG(status.st_mode)) {
            // A FIFO or a device is never read: that could wait, or never end.
            entries[name] = "special:" + QByteArray::number(status.st_mode & S_IFMT);
        } else {
            QFile file(path);
            entries[name] =
                file.open(QIODevice::ReadOnly) ? "file:" + file.readAll() : "unreadable";
        }
    }
    return entries;
}

// While it lives, this process cannot make a file longer than `bytes`: a write
// past it fails with EFBIG, as on a full disk (SIGXFSZ is ignored).
class FileSizeLimit {
public:
    explicit FileSizeLimit(qint64 bytes)
    {
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &old_);
        rlimit limit = old_;
        limit.rlim_cur = rlim_t(bytes);
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &old_); }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit old_{};
};

// Permissions mean nothing to root. A test that needs them runs, when this
// process is root, once more as user nobody in a child of this test program
// (only the current function and data row); the child's result is the test's.
struct AsNobody {
    enum Outcome { Child, Passed, Failed, Unavailable };

    static Outcome run(const char* function, const char* dataTag, QString* output)
    {
        if (::geteuid() != 0)
            return Child;
        const QString setpriv = QStandardPaths::findExecutable("setpriv");
        const QString self = QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath();
        if (setpriv.isEmpty() || !nobodyCanRun(self))
            return Unavailable;
        QString test = function;
        if (dataTag && *dataTag)
            test += ':' + QString::fromUtf8(dataTag);
        QProcess child;
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.setWorkingDirectory(QDir::tempPath());
        child.start(setpriv,
                    {"--reuid=65534", "--regid=65534", "--clear-groups", "--", self, test});
        if (!child.waitForFinished(120000))
            child.kill();
        *output = QString::fromUtf8(child.readAll());
        return child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0 ? Passed
                                                                                   : Failed;
    }

private:
    // Every folder on the way to the program must let others in.
    static bool nobodyCanRun(const QString& program)
    {
        QFileInfo info(program);
        if (!(info.permissions() & QFileDevice::ExeOther))
            return false;
        for (QDir dir = info.dir(); !dir.isRoot(); dir.cdUp()) {
            if (!(QFileInfo(dir.path()).permissions() & QFileDevice::ExeOther))
                return false;
        }
        return true;
    }
};

// Runs the rest of the test function as nobody when this process is root.
#define RUN_AS_NOBODY_WHEN_ROOT()                                                                  \
    do {                                                                                           \
        QString childOutput;                                                                       \
        switch (                                                                                   \
            AsNobody::run(QTest::currentTestFunction(), QTest::currentDataTag(), &childOutput)) {  \
        case AsNobody::Child:                                                                      \
            break;                                                                                 \
        case AsNobody::Passed:                                                                     \
            return;                                                                                \
        case AsNobody::Failed:                                                                     \
            QFAIL(qPrintable("as user nobody:\n" + childOutput));                                  \
        case AsNobody::Unavailable:                                                                \
            QSKIP("root ignores permissions, and user nobody cannot run this program here");       \
        }                                                                                          \
    } while (false)

// Byte-level file helpers for tests.
namespace Files {

inline QByteArray cp1251(const QString& text)
{
    QStringEncoder encoder("windows-1251");
    return encoder.encode(text);
}

// The file's bytes; empty when it cannot be read.
inline QByteArray readBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

inline void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

} // namespace Files

// Things that stand where a file is expected: FIFOs, sockets, devices, links
// to them, files far too large. Tests make them in their own folders; a
// device node is one of their own (made as root), never a system one.
namespace SpecialFiles {

// What stands at path, links not followed: "file", "folder", "link", "fifo",
// "socket", "char device", "block device", or "" when nothing.
inline QString kindOf(const QString& path)
{
    struct stat status = {};
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return {};
    switch (status.st_mode & S_IFMT) {
    case S_IFREG:
        return "file";
    case S_IFDIR:
        return "folder";
    case S_IFLNK:
        return "link";
    case S_IFIFO:
        return "fifo";
    case S_IFSOCK:
        return "socket";
    case S_IFCHR:
        return "char device";
    default:
        return "block device";
    }
}

// Makes one at path: "fifo", "socket", "folder", "device" (a null device of
// the test's own, root only), "link to a fifo", "link to a device", "link to
// /dev/null", "link to /dev/zero" (only ever read through), or "sparse N" (N
// bytes of zeros that take no room). False when it cannot be made here.
inline bool make(const QString& kind, const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    if (kind == "fifo")
        return ::mkfifo(name.constData(), 0600) == 0;
    if (kind == "folder")
        return QDir().mkdir(path);
    if (kind == "device")
        return ::mknod(name.constData(), S_IFCHR | 0600, makedev(1, 3)) == 0;
    if (kind == "socket") {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (fd < 0 || std::size_t(name.size()) >= sizeof(address.sun_path))
            return false;
        std::memcpy(address.sun_path, name.constData(), std::size_t(name.size()));
        const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        ::close(fd);
        return bound;
    }
    if (kind.startsWith("link to /dev/"))
        return QFile::link(kind.mid(8), path);
    if (kind.startsWith("link to a ")) {
        const QString target = path + ".target";
        return make(kind.mid(10), target) && QFile::link(QFileInfo(target).fileName(), path);
    }
    if (kind.startsWith("sparse ")) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.resize(kind.mid(7).toLongLong());
    }
    return false;
}

} // namespace SpecialFiles

// While it lives, a test that opens the FIFO at path for reading cannot hang
// on it: after a few seconds a writer comes and goes from another thread, so
// an open that waits for one returns and reads nothing.
class FifoGuard {
public:
    explicit FifoGuard(const QString& path) : path_(QFile::encodeName(path))
    {
        thread_ = std::thread([this] {
            std::unique_lock lock(mutex_);
            if (done_.wait_for(lock, std::chrono::seconds(5), [this] { return over_; }))
                return;
            while (!over_) {
                const int fd = ::open(path_.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (fd >= 0)
                    ::close(fd);
                done_.wait_for(lock, std::chrono::milliseconds(50), [this] { return over_; });
            }
        });
    }
    ~FifoGuard()
    {
        {
            std::lock_guard lock(mutex_);
            over_ = true;
        }
        done_.notify_all();
        thread_.join();
    }
    FifoGuard(const FifoGuard&) = delete;
    FifoGuard& operator=(const FifoGuard&) = delete;

private:
    QByteArray path_;
    std::mutex mutex_;
    std::condition_variable done_;
    bool over_ = false;
    std::thread thread_;
};
