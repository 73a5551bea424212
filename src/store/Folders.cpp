#include "store/Folders.h"

#include "store/Failure.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

QString IoErrorText(int errnoValue)
{
    switch (errnoValue) {
    case ENOENT:
        return "File not found";
    case ENOTDIR:
    case ENAMETOOLONG:
        return "Invalid filename";
    case EMFILE:
    case ENFILE:
        return "Too many open files";
    case EACCES:
    case EPERM:
        return "File access denied";
    case ENOSPC:
        return "Disk full";
    default:
        // A code without a text of its own keeps its number: 5 gives "I/O error 5".
        return QString("I/O error %1").arg(errnoValue);
    }
}

namespace {

// Has the client of a network file system ask its server for the file's
// attributes. A client keeps what it last saw of a file for a while and ends
// a read at the size it keeps: sshfs went on reading a file it had seen empty
// as empty for seconds after another computer had replaced it. An open alone
// does not renew that size; a forced status does (sshfs's open asks the
// server for the file's status, and the forced one hands it to the kernel).
void refreshAttributes(int fd)
{
    if (!OnNetworkFileSystem(fd))
        return;
    struct statx fresh = {};
    ::statx(fd, "", AT_EMPTY_PATH | AT_STATX_FORCE_SYNC, STATX_BASIC_STATS, &fresh);
}

} // namespace

int OpenRegularFile(const QString& path, qint64 maxBytes, QString* cause, bool* tooLarge)
{
    if (tooLarge)
        *tooLarge = false;
    const auto refuse = [&](const QString& why) {
        if (cause)
            *cause = why;
        return -1;
    };
    const QByteArray name = QFile::encodeName(path);
    // Non-blocking, so that a FIFO is not waited on before it can be refused.
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return refuse(QString::fromLocal8Bit(std::strerror(errno)));
    refreshAttributes(fd);
    struct stat status = {};
    QString why;
    if (::fstat(fd, &status) != 0)
        why = QString::fromLocal8Bit(std::strerror(errno));
    else if (S_ISDIR(status.st_mode))
        why = "Is a directory";
    else if (!S_ISREG(status.st_mode))
        why = "Not a regular file";
    else if (status.st_size > maxBytes) {
        why = "File too large";
        if (tooLarge)
            *tooLarge = true;
    } else if (::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0)
        why = QString::fromLocal8Bit(std::strerror(errno));
    else
        return fd;
    ::close(fd);
    return refuse(why);
}

bool IsSmbFileSystemType(unsigned long type)
{
    switch (type) {
    case 0x517BUL:     // SMB
    case 0xFF534D42UL: // CIFS
    case 0xFE534D42UL: // SMB2
        return true;
    default:
        return false;
    }
}

bool IsNetworkFileSystemType(unsigned long type)
{
    switch (type) {
    case 0x6969UL:     // NFS
    case 0x65735546UL: // FUSE (sshfs and the like)
        return true;
    default:
        // SMB types count as network types too, so whatever OnSmbShare accepts,
        // OnNetworkFileSystem accepts as well.
        return IsSmbFileSystemType(type);
    }
}

namespace {

std::optional<unsigned long> fileSystemType(int fd)
{
    struct statfs where = {};
    if (::fstatfs(fd, &where) != 0)
        return std::nullopt;
    return static_cast<unsigned long>(where.f_type);
}

} // namespace

bool OnNetworkFileSystem(int fd)
{
    const std::optional<unsigned long> type = fileSystemType(fd);
    // When the system cannot tell the type, the file counts as local, and ReadFresh then reads it
    // the ordinary way.
    return type && IsNetworkFileSystemType(*type);
}

bool OnSmbShare(int fd)
{
    const std::optional<unsigned long> type = fileSystemType(fd);
    return type && IsSmbFileSystemType(*type);
}

namespace {

// Reads fd to its end; false on an error or past maxBytes.
bool readToEnd(int fd, qint64 maxBytes, QByteArray& bytes, QString& cause, bool& overBound)
{
    // Direct reads want a buffer aligned to the page.
    constexpr std::size_t chunk = std::size_t(1) << 20;
    // aligned_alloc wants a size that is a multiple of the alignment: 1 MiB is 256 times 4096. Its
    // memory must go back through free, hence the deleter.
    std::unique_ptr<char, decltype(&std::free)> buffer(
        static_cast<char*>(std::aligned_alloc(4096, chunk)), &std::free);
    if (!buffer)
        throw std::bad_alloc();
    for (;;) {
        const ssize_t got = ::read(fd, buffer.get(), chunk);
        // A signal interrupted the read before any byte arrived; nothing is lost by asking again.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            cause = QString::fromLocal8Bit(std::strerror(errno));
            return false;
        }
        if (got == 0)
            return true;
        // Checked before appending, so bytes never grows past maxBytes. With a bound of 10, a file
        // of 10 bytes is read whole and one of 11 is refused.
        if (bytes.size() + got > maxBytes) {
            cause = "File too large";
            overBound = true;
            return false;
        }
        bytes.append(buffer.get(), got);
    }
}

} // namespace

std::optional<QByteArray> ReadFresh(const QString& path, qint64 maxBytes, QString* cause,
                                    bool* tooLarge)
{
    QString why;
    const int fd = OpenRegularFile(path, maxBytes, &why, tooLarge);
    if (fd < 0) {
        if (cause)
            *cause = why;
        return std::nullopt;
    }
    int from = fd;
    if (OnNetworkFileSystem(fd)) {
        // A direct read goes to the server and reads up to the file's real end;
        // a cached read stops at the size the client last saw.
        const int direct = ::open(QFile::encodeName(path).constData(),
                                  O_RDONLY | O_DIRECT | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
        struct stat first = {}, second = {};
        if (direct >= 0 && ::fstat(fd, &first) == 0 && ::fstat(direct, &second) == 0 &&
            first.st_dev == second.st_dev && first.st_ino == second.st_ino)
            from = direct;
        else if (direct >= 0)
            ::close(direct);
    }
    QByteArray bytes;
    bool overBound = false;
    const bool whole = readToEnd(from, maxBytes, bytes, why, overBound);
    if (overBound && tooLarge)
        *tooLarge = true;
    if (from != fd)
        ::close(from);
    ::close(fd);
    if (!whole) {
        if (cause)
            *cause = why;
        return std::nullopt;
    }
    return bytes;
}

bool IsSpecialFile(const QString& path)
{
    struct stat status = {};
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 && !S_ISREG(status.st_mode);
}

namespace {

bool sameInode(const QString& a, const QString& b, bool followLinks)
{
    const auto status = followLinks ? ::stat : ::lstat;
    struct stat first = {}, second = {};
    return status(QFile::encodeName(a).constData(), &first) == 0 &&
           status(QFile::encodeName(b).constData(), &second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

} // namespace

bool SameEntry(const QString& a, const QString& b)
{
    return sameInode(a, b, false);
}

bool SameFile(const QString& a, const QString& b)
{
    return sameInode(a, b, true);
}

void SyncFolderOf(const QString& path)
{
    // A link was written through: the file that changed is its target.
    const QFileInfo file(path);
    const QString folder =
        QFileInfo(file.isSymLink() ? file.canonicalFilePath() : file.absoluteFilePath())
            .absolutePath();
    const int fd =
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

bool SyncFolder(const QString& folder)
{
    const int fd =
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return true;
    // EINVAL and EBADF are taken to mean that this folder cannot be synced, not that data was
    // lost; any other error is reported.
    const bool synced = ::fsync(fd) == 0 || errno == EINVAL || errno == EBADF;
    ::close(fd);
    return synced;
}

// The working folder belongs to the whole process, so this changes what relative names mean in
// every thread.
void EnterFolder(const QString& path)
{
    if (::chdir(QFile::encodeName(path).constData()) != 0)
        throw Failure(IoErrorText(errno));
}

QString CurrentFolder()
{
    return QDir::currentPath();
}

bool IsPlainFileName(const QString& name)
{
    // A slash would lead into another folder, and a NUL would cut the name short in the system
    // call.
    return !name.isEmpty() && name != "." && name != ".." && !name.contains('/') &&
           !name.contains(QChar(0));
}

bool FitsNameLimit(const QString& folder, const QString& name)
{
    // pathconf returns -1 both for "no limit" and for an error; only errno tells them apart, so it
    // has to be cleared first.
    errno = 0;
    const long limit = ::pathconf(QFile::encodeName(folder).constData(), _PC_NAME_MAX);
    if (limit < 0 && errno == 0)
        return true; // the file system sets no limit
    // A folder that cannot be asked is held to the usual limit.
    return QFile::encodeName(name).size() <= (limit > 0 ? limit : NAME_MAX);
}

namespace {

// Whether an entry of that name is there, a dangling link included.
bool isThere(const QString& name)
{
    // exists() follows links and says no to a dangling one, which still occupies the name.
    return QFileInfo::exists(name) || QFileInfo(name).isSymLink();
}

// The name in its other Unicode forms, composed and decomposed, when they
// differ from it.
QStringList otherForms(const QString& name)
{
    // For й as one character the composed form equals the name, so only the decomposed form is
    // listed. A plain ASCII name gives an empty list.
    QStringList forms;
    for (const auto form : {QString::NormalizationForm_C, QString::NormalizationForm_D}) {
        const QString other = name.normalized(form);
        if (other != name && !forms.contains(other))
            forms << other;
    }
    return forms;
}

} // namespace

bool MakeDictionaryFolder(const QString& name)
{
    if (!IsPlainFileName(name))
        return false;
    for (const QString& other : otherForms(name)) {
        if (isThere(other))
            return false;
    }
    // mkdir itself returns false when the exact name is already taken.
    return QDir::current().mkdir(name);
}

void DeleteSoundFile(const QString& term, const QString& spared)
{
    const QString name = FindFile(term + ".wav");
    if (name.isEmpty())
        return;
    for (const QString& entry : QStringList{name} + otherForms(name)) {
        // Two spellings may be one entry on a file system that ignores the Unicode form, so the
        // spared file is recognised by its inode and not by its name.
        if (spared.isEmpty() || !SameEntry(entry, spared))
            QFile::remove(entry);
    }
}

QString SoundFileName(const QString& term)
{
    return term.normalized(QString::NormalizationForm_C) + ".wav";
}

QString PathAsOnDisk(const QString& path)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    if (isThere(absolute))
        return absolute;
    QString found;
    // Each folder is settled before its children are looked up, since a child can be found only
    // under its parent's real spelling. A part found in no form stays as typed, and the final
    // check then falls back to the unchanged path.
    for (const QString& part : absolute.split(u'/', Qt::SkipEmptyParts)) {
        QString next = found + '/' + part;
        if (!isThere(next)) {
            for (const QString& other : otherForms(part)) {
                if (isThere(found + '/' + other)) {
                    next = found + '/' + other;
                    break;
                }
            }
        }
        found = next;
    }
    return isThere(found) ? found : absolute;
}

void RemoveOtherForms(const QString& path)
{
    const QFileInfo file(path);
    if (!isThere(path))
        return;
    for (const QString& other : otherForms(file.fileName())) {
        const QString entry = file.dir().filePath(other);
        // Where the file system treats both spellings as one name, the other form is path itself;
        // without the SameEntry test the file just saved would be deleted.
        if (isThere(entry) && !SameEntry(entry, path))
            QFile::remove(entry);
    }
}

QString FindFile(const QString& name)
{
    if (!IsPlainFileName(name))
        return {};
    // Sounds are asked for as "term.Wav" and saved as "term.wav", and a term
    // or its file may have its letters composed or decomposed: those names are
    // tried before the whole folder is read.
    QStringList tried{name};
    // Only the extension is lowered: "Term.Wav" also tries "Term.wav", never "term.wav". A name
    // differing in its other letters is left to the folder scan.
    if (const qsizetype dot = name.lastIndexOf(u'.'); dot >= 0)
        tried << name.left(dot) + name.mid(dot).toLower();
    // Loops over a copy, because tried grows inside the loop.
    for (const QString& form : QStringList(tried)) {
        tried << otherForms(form);
    }
    for (const QString& candidate : std::as_const(tried)) {
        if (isThere(candidate))
            return candidate;
    }
    const QStringList entries = QDir::current().entryList(QDir::AllEntries | QDir::Hidden |
                                                          QDir::System | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return entry;
    }
    // Composing both sides lets names match that differ in letter case and Unicode form at once.
    // It runs after the plain comparison, so an entry differing only in case wins.
    const QString composed = name.normalized(QString::NormalizationForm_C);
    for (const QString& entry : entries) {
        if (entry.normalized(QString::NormalizationForm_C).compare(composed, Qt::CaseInsensitive) ==
            0)
            return entry;
    }
    return {};
}
