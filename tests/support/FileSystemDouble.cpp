// The C library's names, each one offset size: the definitions below must be
// of the very symbols Qt and libsndfile call.
#undef _FILE_OFFSET_BITS

#include "support/FileSystemDouble.h"

#include <QFileInfo>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Puts definitions of the C library's file calls in front of the real ones, which they reach
// through dlsym. While failing is set, write-back calls on files under one folder report EIO.
// While folding is set, paths naming an entry of one folder are rewritten to the form that folder
// holds. The guard objects at the end of the file switch both on and off, and this mutex covers
// the folder names and options that belong to them. It is not recursive, so code that holds it
// must not call anything that locks it again.
std::mutex stateMutex;
// Both flags are atomic so that a wrapper can look at them without the lock and pass straight on
// when nothing is switched on. Whoever finds one set looks again under stateMutex, since the guard
// may have ended in between.
std::atomic<bool> failing{false};
std::atomic<bool> folding{false};
std::atomic<int> failedCalls{0};
// Guarded by stateMutex.
std::string failingFolder; // ends with '/'
FileSystemDouble::LateFailure failingWhere = FileSystemDouble::LateFailure::Both;
std::string foldingFolder; // no '/' at the end
bool foldingDecomposes = false;

// The C library's own definition of a call, past this program's.
template <typename Function> Function next(const char* name)
{
    // RTLD_NEXT searches the objects after this one, so the result is not the wrapper that asks.
    // Function must match the real signature, because nothing checks the cast.
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

// The path a descriptor was opened on, as /proc reports it, or an empty string when it cannot be
// read.
std::string pathOf(int fd)
{
    // Goes past the readlink defined below, which would put this /proc path through the folding
    // lookup.
    static const auto readlinkNext = next<decltype(&::readlink)>("readlink");
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char target[PATH_MAX];
    const ssize_t length = readlinkNext(link, target, sizeof target);
    // readlink writes no terminating zero, so the string is built from the length.
    return length > 0 ? std::string(target, std::size_t(length)) : std::string();
}

bool endsWith(const std::string& text, const std::string& end)
{
    // The sizes are compared first: with a shorter text the subtraction would wrap round to a huge
    // position and compare would throw.
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Whether this sync or close of fd fails, and counts it when it does.
bool failsWriteBack(int fd, bool closing)
{
    if (!failing.load())
        return false;
    // Descriptors that are bad, read-only or not regular files (folders, pipes, sockets) are left
    // alone: there is no written file data whose loss could be reported.
    const int flags = ::fcntl(fd, F_GETFL);
    struct stat status = {};
    if (flags < 0 || (flags & O_ACCMODE) == O_RDONLY || ::fstat(fd, &status) != 0 ||
        !S_ISREG(status.st_mode))
        return false;
    // Found before the lock is taken, so the mutex is not held during the /proc lookup.
    const std::string path = pathOf(fd);
    const std::lock_guard lock(stateMutex);
    using FileSystemDouble::LateFailure;
    // With Sync, a close gives false and a sync true; with Close, the other way round; with Both,
    // either gives true.
    const bool thisCall =
        closing ? failingWhere != LateFailure::Sync : failingWhere != LateFailure::Close;
    // The folder's closing slash keeps a neighbour out: "/t/a/" matches "/t/a/x" and "/t/a/b/x",
    // but not "/t/ab/x". An empty path from pathOf matches nothing. Files ending in ".lock" are
    // spared, so they still sync and close normally.
    if (!failing.load() || !thisCall || path.rfind(failingFolder, 0) != 0 ||
        endsWith(path, ".lock"))
        return false;
    ++failedCalls;
    return true;
}

// Brings a name to one form for comparing: "й" as U+0439 and as U+0438 with U+0306 both come out
// as U+0439. The result is used for comparison, not as a path.
QString composedName(const std::string& name)
{
    return QString::fromUtf8(name).normalized(QString::NormalizationForm_C);
}

// The name the file system takes path (relative to dirfd) for: in the
// folding folder, the entry there whose name is the same letters in any form,
// else the name as given or, decomposing, decomposed. Nothing where the path
// is taken as it is.
std::optional<std::string> folded(int dirfd, const char* path)
{
    // A null or empty path goes on untouched, so the real call gives its own answer to it.
    if (!folding.load() || !path || !*path)
        return std::nullopt;
    // A relative path is made absolute to be compared with foldingFolder: "./x" in "/t" becomes
    // "/t/x". Only leading "./" is removed; links and ".." inside the path are not resolved, and
    // such a path is compared as it is spelled.
    std::string absolute = path;
    if (path[0] != '/') {
        std::string base;
        if (dirfd == AT_FDCWD) {
            char cwd[PATH_MAX];
            if (!::getcwd(cwd, sizeof cwd))
                return std::nullopt;
            base = cwd;
        } else {
            base = pathOf(dirfd);
        }
        while (absolute.rfind("./", 0) == 0)
            absolute.erase(0, 2);
        absolute = base + '/' + absolute;
    }
    // "/t/dir/" names the same entry as "/t/dir". The root keeps its slash, so the search below
    // finds one whatever the path; its name is then empty and it is left as it is.
    while (absolute.size() > 1 && absolute.back() == '/')
        absolute.pop_back();
    const std::size_t slash = absolute.rfind('/');
    const std::string parent = absolute.substr(0, slash);
    const std::string name = absolute.substr(slash + 1);
    const std::lock_guard lock(stateMutex);
    // Only direct entries of the folder are folded. The folder itself, entries of its subfolders
    // and the dot names are taken as given.
    if (!folding.load() || parent != foldingFolder || name.empty() || name == "." || name == "..")
        return std::nullopt;
    const QString wanted = composedName(name);
    std::optional<std::string> entry;
    // Read with stateMutex held, so nothing in this loop may come back through a wrapper that
    // calls folded. The first match in the folder's order wins; a folder that cannot be read
    // counts as having none.
    if (DIR* dir = ::opendir(parent.c_str())) {
        while (const dirent* there = ::readdir(dir)) {
            const std::string thereName = there->d_name;
            if (thereName == name || composedName(thereName) == wanted) {
                entry = thereName;
                break;
            }
        }
        ::closedir(dir);
    }
    // No such entry yet, so this is the name a creating call will give it. Decomposing, a composed
    // "й" (two bytes) is created as "и" and a combining breve (four bytes).
    if (!entry) {
        entry = foldingDecomposes ? QString::fromUtf8(name)
                                        .normalized(QString::NormalizationForm_D)
                                        .toUtf8()
                                        .toStdString()
                                  : name;
    }
    // The result is absolute, so the *at calls can still be handed their dirfd: the system ignores
    // it for an absolute path.
    return parent + '/' + *entry;
}

// A path argument as the file system takes it.
class Name {
public:
    // The folding is looked up once, here, while the argument is being built for the real call.
    Name(int dirfd, const char* path) : path_(path), folded_(folded(dirfd, path)) {}
    explicit Name(const char* path) : Name(AT_FDCWD, path) {}
    // The pointer is into this object or is the caller's own. A temporary Name in a call's
    // arguments lives until that call returns, which is long enough; the pointer must not be kept
    // beyond it.
    operator const char*() const { return folded_ ? folded_->c_str() : path_; }

private:
    const char* path_;
    std::optional<std::string> folded_;
};

// The folder's path as the system names it, links resolved; one that is not
// there yet by its parent's.
std::string systemPath(const QString& folder)
{
    // canonicalFilePath is empty for something that does not exist, hence the second try through
    // the parent. Resolved links matter because pathOf reports resolved paths too.
    const QFileInfo info(folder);
    QString path = info.canonicalFilePath();
    if (path.isEmpty())
        path = QFileInfo(info.absolutePath()).canonicalFilePath() + '/' + info.fileName();
    return QFile::encodeName(path).toStdString();
}

// Reads the optional argument only when the flags say the caller passed one; reading it otherwise
// is undefined. O_TMPFILE shares a bit with O_DIRECTORY, so the whole value is compared, or
// opening a plain folder would seem to carry a mode.
mode_t modeArgument(int flags, va_list arguments)
{
    return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? va_arg(arguments, mode_t) : 0;
}

} // namespace

namespace FileSystemDouble {

// There is one set of state, so one such guard at a time: a second would replace the first's
// folder, and the end of either switches failing off.
FailingWriteBack::FailingWriteBack(const QString& folder, LateFailure where)
{
    const std::lock_guard lock(stateMutex);
    failingFolder = systemPath(folder) + '/';
    failingWhere = where;
    failedCalls = 0;
    failing = true;
}

FailingWriteBack::~FailingWriteBack()
{
    const std::lock_guard lock(stateMutex);
    failing = false;
}

// Counted since the latest guard was made; the destructor leaves the number in place.
int FailingWriteBack::failures()
{
    return failedCalls.load();
}

FoldingFolder::FoldingFolder(const QString& folder, bool decomposing)
{
    const std::lock_guard lock(stateMutex);
    foldingFolder = systemPath(folder);
    foldingDecomposes = decomposing;
    // Set last: systemPath's questions to the file system pass through the wrappers below, which
    // return before locking stateMutex while this is false.
    folding = true;
}

FoldingFolder::~FoldingFolder()
{
    const std::lock_guard lock(stateMutex);
    folding = false;
}

} // namespace FileSystemDouble

// The calls that end a write.
extern "C" int close(int fd)
{
    static const auto closeNext = next<int (*)(int)>("close");
    // Decided before the real close, after which the descriptor no longer leads to its file.
    const bool fails = failsWriteBack(fd, true);
    // The descriptor is really closed even when an error is reported, so nothing leaks and the
    // caller must not close it again.
    const int result = closeNext(fd);
    if (!fails)
        return result;
    // Set after the real close, which could overwrite it.
    errno = EIO;
    return -1;
}

extern "C" int fsync(int fd)
{
    static const auto fsyncNext = next<int (*)(int)>("fsync");
    if (!failsWriteBack(fd, false))
        return fsyncNext(fd);
    // The real sync is skipped here; the data stays wherever the earlier writes left it.
    errno = EIO;
    return -1;
}

extern "C" int fdatasync(int fd)
{
    static const auto fdatasyncNext = next<int (*)(int)>("fdatasync");
    if (!failsWriteBack(fd, false))
        return fdatasyncNext(fd);
    errno = EIO;
    return -1;
}

// The calls that name an entry of a folder.
#define ORFELIK_OPEN(name)                                                                         \
    extern "C" int name(const char* path, int flags, ...)                                          \
    {                                                                                              \
        static const auto nextCall = next<int (*)(const char*, int, ...)>(#name);                  \
        va_list arguments;                                                                         \
        va_start(arguments, flags);                                                                \
        const mode_t mode = modeArgument(flags, arguments);                                        \
        va_end(arguments);                                                                         \
        return nextCall(Name(path), flags, mode);                                                  \
    }
// With O_CREAT and O_EXCL, a name that is there in another form counts as existing and gives
// EEXIST.
ORFELIK_OPEN(open)
ORFELIK_OPEN(open64)

#define ORFELIK_OPENAT(name)                                                                       \
    extern "C" int name(int dirfd, const char* path, int flags, ...)                               \
    {                                                                                              \
        static const auto nextCall = next<int (*)(int, const char*, int, ...)>(#name);             \
        va_list arguments;                                                                         \
        va_start(arguments, flags);                                                                \
        const mode_t mode = modeArgument(flags, arguments);                                        \
        va_end(arguments);                                                                         \
        return nextCall(dirfd, Name(dirfd, path), flags, mode);                                    \
    }
ORFELIK_OPENAT(openat)
ORFELIK_OPENAT(openat64)

// The checked forms that _FORTIFY_SOURCE builds (Qt's) call.
#define ORFELIK_OPEN_2(name)                                                                       \
    extern "C" int name(const char* path, int flags)                                               \
    {                                                                                              \
        static const auto nextCall = next<int (*)(const char*, int)>(#name);                       \
        return nextCall(Name(path), flags);                                                        \
    }
ORFELIK_OPEN_2(__open_2)
ORFELIK_OPEN_2(__open64_2)
#define ORFELIK_OPENAT_2(name)                                                                     \
    extern "C" int name(int dirfd, const char* path, int flags)                                    \
    {                                                                                              \
        static const auto nextCall = next<int (*)(int, const char*, int)>(#name);                  \
        return nextCall(dirfd, Name(dirfd, path), flags);                                          \
    }
ORFELIK_OPENAT_2(__openat_2)
ORFELIK_OPENAT_2(__openat64_2)

extern "C" int stat(const char* path, struct stat* status) noexcept
{
    static const auto nextCall = next<decltype(&::stat)>("stat");
    return nextCall(Name(path), status);
}
extern "C" int stat64(const char* path, struct stat64* status) noexcept
{
    static const auto nextCall = next<decltype(&::stat64)>("stat64");
    return nextCall(Name(path), status);
}
// Folding changes the spelling of the name and follows no link, so a link is still reported as
// itself.
extern "C" int lstat(const char* path, struct stat* status) noexcept
{
    static const auto nextCall = next<decltype(&::lstat)>("lstat");
    return nextCall(Name(path), status);
}
extern "C" int lstat64(const char* path, struct stat64* status) noexcept
{
    static const auto nextCall = next<decltype(&::lstat64)>("lstat64");
    return nextCall(Name(path), status);
}
extern "C" int fstatat(int dirfd, const char* path, struct stat* status, int flags) noexcept
{
    static const auto nextCall = next<decltype(&::fstatat)>("fstatat");
    return nextCall(dirfd, Name(dirfd, path), status, flags);
}
extern "C" int fstatat64(int dirfd, const char* path, struct stat64* status, int flags) noexcept
{
    static const auto nextCall = next<decltype(&::fstatat64)>("fstatat64");
    return nextCall(dirfd, Name(dirfd, path), status, flags);
}
extern "C" int statx(int dirfd, const char* path, int flags, unsigned int mask,
                     struct statx* status) noexcept
{
    static const auto nextCall = next<decltype(&::statx)>("statx");
    return nextCall(dirfd, Name(dirfd, path), flags, mask, status);
}
extern "C" int access(const char* path, int mode) noexcept
{
    static const auto nextCall = next<decltype(&::access)>("access");
    return nextCall(Name(path), mode);
}
extern "C" int faccessat(int dirfd, const char* path, int mode, int flags) noexcept
{
    static const auto nextCall = next<decltype(&::faccessat)>("faccessat");
    return nextCall(dirfd, Name(dirfd, path), mode, flags);
}
extern "C" ssize_t readlink(const char* path, char* buffer, size_t size) noexcept
{
    static const auto nextCall = next<decltype(&::readlink)>("readlink");
    return nextCall(Name(path), buffer, size);
}
extern "C" int unlink(const char* path) noexcept
{
    static const auto nextCall = next<decltype(&::unlink)>("unlink");
    return nextCall(Name(path));
}
extern "C" int unlinkat(int dirfd, const char* path, int flags) noexcept
{
    static const auto nextCall = next<decltype(&::unlinkat)>("unlinkat");
    return nextCall(dirfd, Name(dirfd, path), flags);
}
extern "C" int remove(const char* path) noexcept
{
    static const auto nextCall = next<decltype(&::remove)>("remove");
    return nextCall(Name(path));
}
extern "C" int rmdir(const char* path) noexcept
{
    static const auto nextCall = next<decltype(&::rmdir)>("rmdir");
    return nextCall(Name(path));
}
// Fails with EEXIST if the folder has the name in either form.
extern "C" int mkdir(const char* path, mode_t mode) noexcept
{
    static const auto nextCall = next<decltype(&::mkdir)>("mkdir");
    return nextCall(Name(path), mode);
}
extern "C" int chmod(const char* path, mode_t mode) noexcept
{
    static const auto nextCall = next<decltype(&::chmod)>("chmod");
    return nextCall(Name(path), mode);
}
// Each name is folded by itself. Renaming "й" from one form to the other finds the same entry
// twice, so the call succeeds and changes nothing.
extern "C" int rename(const char* from, const char* to) noexcept
{
    static const auto nextCall = next<decltype(&::rename)>("rename");
    return nextCall(Name(from), Name(to));
}
// Each path goes with its own folder descriptor; swapping them would resolve relative names in the
// wrong place.
extern "C" int renameat(int fromDir, const char* from, int toDir, const char* to) noexcept
{
    static const auto nextCall = next<decltype(&::renameat)>("renameat");
    return nextCall(fromDir, Name(fromDir, from), toDir, Name(toDir, to));
}
extern "C" int renameat2(int fromDir, const char* from, int toDir, const char* to,
                         unsigned int flags) noexcept
{
    static const auto nextCall = next<decltype(&::renameat2)>("renameat2");
    return nextCall(fromDir, Name(fromDir, from), toDir, Name(toDir, to), flags);
}
extern "C" int link(const char* from, const char* to) noexcept
{
    static const auto nextCall = next<decltype(&::link)>("link");
    return nextCall(Name(from), Name(to));
}
extern "C" int linkat(int fromDir, const char* from, int toDir, const char* to, int flags) noexcept
{
    static const auto nextCall = next<decltype(&::linkat)>("linkat");
    return nextCall(fromDir, Name(fromDir, from), toDir, Name(toDir, to), flags);
}
// The target is text stored in the link, not looked up, so it is passed on as written; only the
// new link's own name is folded.
extern "C" int symlink(const char* target, const char* path) noexcept
{
    static const auto nextCall = next<decltype(&::symlink)>("symlink");
    return nextCall(target, Name(path));
}
