// orfelik_testfs: a FUSE file system over the folder it is mounted on (what
// that folder held before the mount is its backing store), playing what some
// file systems do that this machine's do not. It serves the kernel, so the
// program's code, Qt's and libsndfile's calls reach it as they would reach
// an NFS or APFS share. Started by tests/support/TestFileSystem.h:
//
//   orfelik_testfs [--fail-sync] [--fail-close] [--plain-root] [--fold NAME [--decompose]]
//                  MOUNTPOINT
//
// Permissions are the backing folder's, checked by this server's own calls
// on it, as a network share's server checks them.
//
// --fail-sync, --fail-close: a regular file opened for writing (a lock file,
//   NAME.lock, aside) takes every write, but its syncs (fsync, fdatasync)
//   and/or its closes fail with EIO, as NFS reports a write-back the server
//   refused no sooner than the sync or the close. Each failure is a line
//   "failed CALL PATH" on the standard output.
// --plain-root: run by root, the server holds root to the permission bits,
//   as an NFS server does (it maps root to nobody): a folder that root may
//   not write takes no new files.
// --fold NAME: the entries of the folder NAME in the mount fold the Unicode
//   forms of their names, as on APFS and HFS+: a name in either form is the
//   one entry there is. A new entry keeps the form it was made with, or with
//   --decompose is stored decomposed, as HFS+ stores names.
//
// Prints "mounted" once the mount is there and serves until it is
// unmounted (fusermount3 -u) or the process that started it ends. Exits with
// 77 when FUSE cannot mount here (no /dev/fuse, no permission).
#define FUSE_USE_VERSION 31

#include <QString>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fuse.h>
#include <linux/capability.h>
#include <memory>
#include <optional>
#include <signal.h>
#include <string>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <unordered_map>

namespace {

constexpr int cannotMount = 77;

struct Settings {
    bool failSync = false;
    bool failClose = false;
    bool plainRoot = false;
    std::string foldingFolder; // relative to the mount; empty when nothing folds
    bool decomposing = false;
    int backing = -1; // the folder under the mount
};
Settings settings;

// An open file, in fuse_file_info::fh.
struct OpenFile {
    int fd;
    bool failsWriteBack;
    std::string path; // as opened, for the failure's line
};

// Every file open now. The kernel may unmount before it released a file (its
// release is sent after close(2) has returned), and the files it never
// released are let go at the end.
std::unordered_map<const OpenFile*, std::unique_ptr<OpenFile>> openFiles;

OpenFile& openFile(const fuse_file_info* info)
{
    return *reinterpret_cast<OpenFile*>(info->fh);
}

QString composed(const std::string& name)
{
    return QString::fromUtf8(name).normalized(QString::NormalizationForm_C);
}

// In the folding folder, the entry whose name is the same letters as name in
// any form; else name as given or, decomposing, decomposed.
std::string foldedName(const std::string& folder, const std::string& name)
{
    const QString wanted = composed(name);
    std::optional<std::string> found;
    const int fd = ::openat(settings.backing, folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (DIR* dir = fd >= 0 ? ::fdopendir(fd) : nullptr) {
        while (const dirent* entry = ::readdir(dir)) {
            if (entry->d_name == name) {
                found = name;
                break;
            }
            if (!found && composed(entry->d_name) == wanted)
                found = entry->d_name;
        }
        ::closedir(dir);
    } else if (fd >= 0) {
        ::close(fd);
    }
    if (found)
        return *found;
    if (settings.decomposing)
        return QString::fromUtf8(name).normalized(QString::NormalizationForm_D).toStdString();
    return name;
}

// The path FUSE gives ("/a/b") as the backing folder's relative path.
std::string backingPath(const char* path)
{
    std::string relative = path[0] == '/' ? path + 1 : path;
    if (relative.empty())
        return ".";
    const std::string& folder = settings.foldingFolder;
    if (!folder.empty() && relative.size() > folder.size() + 1 &&
        relative.compare(0, folder.size(), folder) == 0 && relative[folder.size()] == '/' &&
        relative.find('/', folder.size() + 1) == std::string::npos)
        return folder + '/' + foldedName(folder, relative.substr(folder.size() + 1));
    return relative;
}

int result(int value)
{
    return value < 0 ? -errno : 0;
}

bool endsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

int failWriteBack(const char* call, const OpenFile& file)
{
    std::printf("failed %s %s\n", call, file.path.c_str());
    std::fflush(stdout);
    return -EIO;
}

void* init(fuse_conn_info*, fuse_config* config)
{
    // Every name is looked up anew: one entry may go by two names.
    config->entry_timeout = 0;
    config->negative_timeout = 0;
    config->attr_timeout = 0;
    config->use_ino = 1;     // both names of an entry are one inode
    config->hard_remove = 1; // no .fuse_hidden files for removed open ones
    config->nullpath_ok = 1;
    return nullptr;
}

int getattr(const char* path, struct stat* status, fuse_file_info* info)
{
    if (info)
        return result(::fstat(openFile(info).fd, status));
    return result(
        ::fstatat(settings.backing, backingPath(path).c_str(), status, AT_SYMLINK_NOFOLLOW));
}

int readlink(const char* path, char* buffer, size_t size)
{
    const ssize_t length =
        ::readlinkat(settings.backing, backingPath(path).c_str(), buffer, size - 1);
    if (length < 0)
        return -errno;
    buffer[length] = '\0';
    return 0;
}

int mknod(const char* path, mode_t mode, dev_t device)
{
    return result(::mknodat(settings.backing, backingPath(path).c_str(), mode, device));
}

int mkdir(const char* path, mode_t mode)
{
    return result(::mkdirat(settings.backing, backingPath(path).c_str(), mode));
}

int unlink(const char* path)
{
    return result(::unlinkat(settings.backing, backingPath(path).c_str(), 0));
}

int rmdir(const char* path)
{
    return result(::unlinkat(settings.backing, backingPath(path).c_str(), AT_REMOVEDIR));
}

int symlink(const char* target, const char* path)
{
    return result(::symlinkat(target, settings.backing, backingPath(path).c_str()));
}

int rename(const char* from, const char* to, unsigned int flags)
{
    return result(::renameat2(settings.backing, backingPath(from).c_str(), settings.backing,
                              backingPath(to).c_str(), flags));
}

int link(const char* from, const char* to)
{
    return result(::linkat(settings.backing, backingPath(from).c_str(), settings.backing,
                           backingPath(to).c_str(), 0));
}

int chmod(const char* path, mode_t mode, fuse_file_info* info)
{
    if (info)
        return result(::fchmod(openFile(info).fd, mode));
    return result(::fchmodat(settings.backing, backingPath(path).c_str(), mode, 0));
}

int chown(const char* path, uid_t user, gid_t group, fuse_file_info* info)
{
    if (info)
        return result(::fchown(openFile(info).fd, user, group));
    return result(
        ::fchownat(settings.backing, backingPath(path).c_str(), user, group, AT_SYMLINK_NOFOLLOW));
}

int truncate(const char* path, off_t size, fuse_file_info* info)
{
    if (info)
        return result(::ftruncate(openFile(info).fd, size));
    const int fd = ::openat(settings.backing, backingPath(path).c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return -errno;
    const int truncated = result(::ftruncate(fd, size));
    ::close(fd);
    return truncated;
}

int utimens(const char* path, const timespec times[2], fuse_file_info* info)
{
    if (info)
        return result(::futimens(openFile(info).fd, times));
    return result(
        ::utimensat(settings.backing, backingPath(path).c_str(), times, AT_SYMLINK_NOFOLLOW));
}

int openWith(const char* path, int flags, mode_t mode, fuse_file_info* info)
{
    const std::string name = backingPath(path);
    const int fd = ::openat(settings.backing, name.c_str(), flags | O_CLOEXEC, mode);
    if (fd < 0)
        return -errno;
    struct stat status = {};
    ::fstat(fd, &status);
    const bool writing = (flags & O_ACCMODE) != O_RDONLY;
    auto file = std::make_unique<OpenFile>(
        OpenFile{fd, writing && S_ISREG(status.st_mode) && !endsWith(name, ".lock"), name});
    info->fh = reinterpret_cast<uint64_t>(file.get());
    openFiles.emplace(file.get(), std::move(file));
    return 0;
}

int open(const char* path, fuse_file_info* info)
{
    return openWith(path, info->flags, 0, info);
}

int create(const char* path, mode_t mode, fuse_file_info* info)
{
    return openWith(path, info->flags | O_CREAT, mode, info);
}

int read(const char*, char* buffer, size_t size, off_t offset, fuse_file_info* info)
{
    const ssize_t count = ::pread(openFile(info).fd, buffer, size, offset);
    return count < 0 ? -errno : int(count);
}

int write(const char*, const char* buffer, size_t size, off_t offset, fuse_file_info* info)
{
    const ssize_t count = ::pwrite(openFile(info).fd, buffer, size, offset);
    return count < 0 ? -errno : int(count);
}

int fallocate(const char*, int mode, off_t offset, off_t length, fuse_file_info* info)
{
    return result(::fallocate(openFile(info).fd, mode, offset, length));
}

int statfs(const char*, struct statvfs* status)
{
    return result(::fstatvfs(settings.backing, status));
}

// Every close(2) of the file comes here, and its answer is close's.
int flush(const char*, fuse_file_info* info)
{
    const OpenFile& file = openFile(info);
    if (settings.failClose && file.failsWriteBack)
        return failWriteBack("close", file);
    // What closing the backing file would report.
    return result(::close(::dup(file.fd)));
}

int release(const char*, fuse_file_info* info)
{
    const OpenFile* file = &openFile(info);
    ::close(file->fd);
    openFiles.erase(file);
    return 0;
}

int fsync(const char*, int dataOnly, fuse_file_info* info)
{
    const OpenFile& file = openFile(info);
    if (settings.failSync && file.failsWriteBack)
        return failWriteBack(dataOnly ? "fdatasync" : "fsync", file);
    return result(dataOnly ? ::fdatasync(file.fd) : ::fsync(file.fd));
}

int opendir(const char* path, fuse_file_info* info)
{
    const int fd =
        ::openat(settings.backing, backingPath(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return -errno;
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        const int error = errno;
        ::close(fd);
        return -error;
    }
    info->fh = reinterpret_cast<uint64_t>(dir);
    return 0;
}

// The whole folder at once: FUSE keeps it for the reads that follow.
int readdir(const char*, void* buffer, fuse_fill_dir_t fill, off_t, fuse_file_info* info,
            fuse_readdir_flags)
{
    DIR* dir = reinterpret_cast<DIR*>(info->fh);
    ::rewinddir(dir);
    errno = 0;
    while (const dirent* entry = ::readdir(dir)) {
        if (fill(buffer, entry->d_name, nullptr, 0, fuse_fill_dir_flags(0)) != 0)
            return -ENOMEM;
    }
    return -errno;
}

int releasedir(const char*, fuse_file_info* info)
{
    ::closedir(reinterpret_cast<DIR*>(info->fh));
    return 0;
}

int fsyncdir(const char*, int dataOnly, fuse_file_info* info)
{
    const int fd = ::dirfd(reinterpret_cast<DIR*>(info->fh));
    return result(dataOnly ? ::fdatasync(fd) : ::fsync(fd));
}

int access(const char* path, int mode)
{
    return result(::faccessat(settings.backing, backingPath(path).c_str(), mode, AT_EACCESS));
}

fuse_operations operations()
{
    fuse_operations calls = {};
    calls.init = init;
    calls.getattr = getattr;
    calls.readlink = readlink;
    calls.mknod = mknod;
    calls.mkdir = mkdir;
    calls.unlink = unlink;
    calls.rmdir = rmdir;
    calls.symlink = symlink;
    calls.rename = rename;
    calls.link = link;
    calls.chmod = chmod;
    calls.chown = chown;
    calls.truncate = truncate;
    calls.utimens = utimens;
    calls.open = open;
    calls.create = create;
    calls.read = read;
    calls.write = write;
    calls.fallocate = fallocate;
    calls.statfs = statfs;
    calls.flush = flush;
    calls.release = release;
    calls.fsync = fsync;
    calls.opendir = opendir;
    calls.readdir = readdir;
    calls.releasedir = releasedir;
    calls.fsyncdir = fsyncdir;
    calls.access = access;
    return calls;
}

// Root's power to pass by the permission bits, dropped.
bool dropOverrides()
{
    __user_cap_header_struct header = {_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct capabilities[_LINUX_CAPABILITY_U32S_3] = {};
    if (::syscall(SYS_capget, &header, capabilities) != 0)
        return false;
    for (const int capability : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER}) {
        capabilities[0].effective &= ~(1u << capability);
        capabilities[0].permitted &= ~(1u << capability);
    }
    return ::syscall(SYS_capset, &header, capabilities) == 0;
}

int usage()
{
    std::fprintf(stderr, "usage: orfelik_testfs [--fail-sync] [--fail-close] [--plain-root] "
                         "[--fold NAME [--decompose]] MOUNTPOINT\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    // Gone with the test that started it, mount and all.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    const char* mountPoint = nullptr;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--fail-sync")
            settings.failSync = true;
        else if (argument == "--fail-close")
            settings.failClose = true;
        else if (argument == "--plain-root")
            settings.plainRoot = true;
        else if (argument == "--fold" && i + 1 < argc)
            settings.foldingFolder = argv[++i];
        else if (argument == "--decompose")
            settings.decomposing = true;
        else if (!mountPoint && argument.rfind("-", 0) != 0)
            mountPoint = argv[i];
        else
            return usage();
    }
    if (!mountPoint)
        return usage();
    settings.backing = ::open(mountPoint, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (settings.backing < 0) {
        std::fprintf(stderr, "orfelik_testfs: %s: %s\n", mountPoint, std::strerror(errno));
        return 1;
    }
    // auto_unmount: a fusermount3 of its own unmounts should this process
    // die, so that a crash leaves no mount behind.
    char program[] = "orfelik_testfs";
    char option[] = "-o";
    char mountOptions[] = "auto_unmount,fsname=orfelik_testfs,subtype=orfelik_testfs";
    char* fuseArguments[] = {program, option, mountOptions, nullptr};
    fuse_args arguments = FUSE_ARGS_INIT(3, fuseArguments);
    const fuse_operations calls = operations();
    fuse* system = ::fuse_new(&arguments, &calls, sizeof calls, nullptr);
    ::fuse_opt_free_args(&arguments);
    if (!system)
        return 1;
    if (::fuse_mount(system, mountPoint) != 0) {
        ::fuse_destroy(system);
        return cannotMount;
    }
    if (settings.plainRoot && ::geteuid() == 0 && !dropOverrides()) {
        std::fprintf(stderr, "orfelik_testfs: cannot drop root's overrides: %s\n",
                     std::strerror(errno));
        ::fuse_unmount(system);
        ::fuse_destroy(system);
        return 1;
    }
    fuse_session* session = ::fuse_get_session(system);
    if (::fuse_set_signal_handlers(session) != 0) {
        ::fuse_unmount(system);
        ::fuse_destroy(system);
        return 1;
    }
    std::printf("mounted\n");
    std::fflush(stdout);
    // One request at a time: nothing here needs a lock.
    const int served = ::fuse_loop(system);
    ::fuse_remove_signal_handlers(session);
    ::fuse_unmount(system);
    ::fuse_destroy(system);
    for (const auto& [file, owned] : openFiles)
        ::close(file->fd);
    openFiles.clear();
    ::close(settings.backing);
    return served == 0 ? 0 : 1;
}
