#include "store/LineFile.h"

#include "store/Failure.h"
#include "store/Folders.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringEncoder>
#include <cerrno>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace LineFile {
constexpr auto codepage = "windows-1251";
constexpr QByteArrayView byteOrderMark("\xef\xbb\xbf");

namespace {

// The text part of file bytes: up to the first NUL.
QByteArrayView textOf(QByteArrayView bytes)
{
    const qsizetype nul = bytes.indexOf('\0');
    return nul >= 0 ? bytes.first(nul) : bytes;
}

// A UTF-8 decoder that keeps a BOM inside the text as a character (the one in
// front is taken off before) and reports a sequence cut at the end.
QStringDecoder utf8Decoder()
{
    return QStringDecoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless |
                                                      QStringConverter::Flag::ConvertInitialBom);
}

// Whether the bytes are well-formed UTF-8 holding a character beyond ASCII:
// no overlong form, no surrogate, nothing beyond U+10FFFF, no sequence cut
// short. A Windows-1251 file fails at its first letters, unread further.
bool isUtf8BeyondAscii(QByteArrayView bytes)
{
    const auto* p = reinterpret_cast<const uchar*>(bytes.data());
    const auto* const end = p + bytes.size();
    bool beyondAscii = false;
    while (p < end) {
        const uchar lead = *p++;
        if (lead < 0x80)
            continue;
        beyondAscii = true;
        // The continuation bytes that follow, and the range of the first.
        int more = 0;
        uchar low = 0x80, high = 0xbf;
        if (lead >= 0xc2 && lead <= 0xdf)
            more = 1;
        else if (lead == 0xe0)
            more = 2, low = 0xa0;
        else if (lead == 0xed)
            more = 2, high = 0x9f;
        else if (lead >= 0xe1 && lead <= 0xef)
            more = 2;
        else if (lead == 0xf0)
            more = 3, low = 0x90;
        else if (lead == 0xf4)
            more = 3, high = 0x8f;
        else if (lead >= 0xf1 && lead <= 0xf3)
            more = 3;
        else
            return false;
        if (end - p < more || *p < low || *p > high)
            return false;
        for (const uchar* last = p + more; ++p < last;) {
            if ((*p & 0xc0) != 0x80)
                return false;
        }
    }
    return beyondAscii;
}

} // namespace

Encoding encodingOf(QByteArrayView bytes)
{
    const QByteArrayView text = textOf(bytes);
    if (text.startsWith(byteOrderMark))
        return Encoding::Utf8WithBom;
    return isUtf8BeyondAscii(text) ? Encoding::Utf8 : Encoding::Windows1251;
}

QString decodeText(const QByteArray& bytes, Encoding* encoding)
{
    QByteArrayView raw = textOf(bytes);
    const Encoding found = encodingOf(raw);
    if (encoding)
        *encoding = found;
    // One decoder run for the whole file: both encodings keep CR and LF as
    // single bytes of their own, so the breaks stand where they stood.
    QString text;
    if (found == Encoding::Windows1251) {
        QStringDecoder decoder(codepage);
        text = decoder.decode(raw);
    } else {
        if (found == Encoding::Utf8WithBom)
            raw = raw.sliced(byteOrderMark.size());
        // Behind a BOM, bytes that are no UTF-8 read as the replacement character.
        QStringDecoder decoder = utf8Decoder();
        text = decoder.decode(raw);
    }
    return text;
}

QList<QStringView> splitLines(QStringView text)
{
    QList<QStringView> lines;
    qsizetype start = 0;
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = text[i];
        if (c != u'\r' && c != u'\n')
            continue;
        lines.append(text.sliced(start, i - start));
        if (c == u'\r' && i + 1 < size && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < size)
        lines.append(text.sliced(start));
    return lines;
}

QStringList decode(const QByteArray& bytes, Encoding* encoding)
{
    const QString text = decodeText(bytes, encoding);
    const QList<QStringView> views = splitLines(text);
    QStringList lines;
    lines.reserve(views.size());
    for (const QStringView line : views)
        lines.append(line.toString());
    return lines;
}

QByteArray encode(const QStringList& lines, Encoding encoding)
{
    QStringEncoder encoder = encoding == Encoding::Windows1251
                                 ? QStringEncoder(codepage)
                                 : QStringEncoder(QStringConverter::Utf8);
    QByteArray bytes;
    if (encoding == Encoding::Utf8WithBom)
        bytes += byteOrderMark;
    for (const QString& line : lines) {
        bytes += encoder.encode(line);
        bytes += "\r\n";
    }
    return bytes;
}

QByteArray read(const QString& path)
{
    bool overBound = false;
    std::optional<QByteArray> bytes = ReadFresh(path, maxFileBytes, nullptr, &overBound);
    // A file over the bound opens; it is only more than the program reads.
    if (!bytes)
        throw Failure(overBound ? QString("File %1 is too large").arg(path)
                                : QString("Cannot open file %1").arg(path));
    return *std::move(bytes);
}

QStringList load(const QString& path, Encoding* encoding)
{
    try {
        return decode(read(path), encoding);
    } catch (const std::bad_alloc&) {
        throw Failure(QString("Cannot open file %1").arg(path));
    }
}

void save(const QString& path, const QStringList& lines, Encoding encoding, const Guard& guard)
{
    write(path, {encode(lines, encoding)}, guard);
}

namespace {

QByteArray encoded(const QString& path)
{
    return QFile::encodeName(path);
}

bool writeAll(int fd, const QList<QByteArray>& parts)
{
    off_t at = 0;
    for (const QByteArray& part : parts) {
        const char* data = part.constData();
        qsizetype left = part.size();
        while (left > 0) {
            const ssize_t done = ::pwrite(fd, data, std::size_t(left), at);
            if (done < 0 && errno == EINTR)
                continue;
            if (done <= 0)
                return false;
            data += done;
            left -= done;
            at += done;
        }
    }
    return true;
}

qint64 totalSize(const QList<QByteArray>& parts)
{
    qint64 total = 0;
    for (const QByteArray& part : parts)
        total += part.size();
    return total;
}

// A file system that cannot sync at all (EINVAL) keeps the data all the same.
bool synced(int fd)
{
    return ::fsync(fd) == 0 || errno == EINVAL;
}

// Gives the new file the old one's mode and group, and its owner when root
// writes; false when the group or the owner could not be kept.
bool keepShared(int fd, const struct stat* old)
{
    if (!old) {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        return ::fchmod(fd, 0666 & ~mask) == 0;
    }
    const bool root = ::geteuid() == 0;
    const bool owned = (!root || old->st_uid == ::geteuid()) && old->st_gid == ::getegid();
    // The owner first: a change of owner clears the set-id bits of the mode.
    const bool kept = owned || ::fchown(fd, root ? old->st_uid : uid_t(-1), old->st_gid) == 0;
    return ::fchmod(fd, old->st_mode & 07777) == 0 && kept;
}

// Writes the file itself, for a folder where it cannot be replaced: its new
// size is claimed first, so that a full disk is found before anything of the
// old content is lost.
void writeInPlace(const QString& target, const QList<QByteArray>& parts,
                  const std::function<bool()>& mayCommit, const Failure& cannotCreate)
{
    const int fd = ::open(encoded(target).constData(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        throw cannotCreate;
    const qint64 total = totalSize(parts);
    const int claimed = total > 0 ? ::posix_fallocate(fd, 0, off_t(total)) : 0;
    if (claimed != 0 && claimed != EOPNOTSUPP && claimed != EINVAL) {
        ::close(fd);
        throw cannotCreate;
    }
    if (mayCommit && !mayCommit()) {
        ::close(fd);
        throw NotCommitted();
    }
    const bool written = writeAll(fd, parts) && ::ftruncate(fd, off_t(total)) == 0 && synced(fd);
    if (::close(fd) != 0 || !written)
        throw cannotCreate;
}

// The file a write to path changes: a link is written through.
QString targetOf(const QString& path)
{
    const QFileInfo named(path);
    if (!named.isSymLink())
        return path;
    return named.exists() ? named.canonicalFilePath() : named.symLinkTarget();
}

// Makes the new file: under a name of its own, or under the guard's name.
int createNew(QByteArray& name, const Guard& guard)
{
    if (guard.newName.isEmpty())
        return ::mkostemp(name.data(), O_CLOEXEC);
    constexpr int flags = O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY;
    int fd = ::open(name.constData(), flags, 0600);
    // Left by an earlier write under the same name that did not end.
    if (fd < 0 && errno == EEXIST && ::unlink(name.constData()) == 0)
        fd = ::open(name.constData(), flags, 0600);
    return fd;
}

// A write that failed because its lock was lost meanwhile (a file system
// that refuses writes to a file another computer removed) is done again.
[[noreturn]] void throwWriteFailed(const Guard& guard, const Failure& cannotCreate)
{
    if (guard.mayCommit && !guard.newName.isEmpty() && !guard.mayCommit())
        throw NotCommitted();
    throw cannotCreate;
}

} // namespace

QString newFilePath(const QString& path, const QString& newName)
{
    return QFileInfo(targetOf(path)).absolutePath() + u'/' + newName;
}

void write(const QString& path, const QList<QByteArray>& parts, const Guard& guard)
{
    const Failure cannotCreate(QString("Cannot create file %1").arg(path));
    // Never a new file in place of a device, a FIFO or a folder.
    if (IsSpecialFile(path))
        throw cannotCreate;
    const std::function<bool()>& mayCommit = guard.mayCommit;
    const QString target = targetOf(path);
    struct stat old = {};
    const bool existed = ::stat(encoded(target).constData(), &old) == 0;
    const QString folder = QFileInfo(target).absolutePath();
    // A short name of its own: the file's name may already be as long as names go.
    QByteArray temporary =
        encoded(folder + u'/' + (guard.newName.isEmpty() ? ".orfelik-XXXXXX" : guard.newName));
    const int fd = createNew(temporary, guard);
    if (fd < 0) {
        if (!existed)
            throw cannotCreate;
        writeInPlace(target, parts, mayCommit, cannotCreate);
        return;
    }
    const auto dropNew = [&] {
        ::close(fd);
        ::unlink(temporary.constData());
    };
    if (!keepShared(fd, existed ? &old : nullptr) && existed &&
        ::access(encoded(target).constData(), W_OK) == 0) {
        // Replaced, the file would lose the group that shares it.
        dropNew();
        writeInPlace(target, parts, mayCommit, cannotCreate);
        return;
    }
    if (!writeAll(fd, parts) || !synced(fd)) {
        dropNew();
        throwWriteFailed(guard, cannotCreate);
    }
    // NFS reports a failed write-back as late as the close.
    if (::close(fd) != 0) {
        ::unlink(temporary.constData());
        throwWriteFailed(guard, cannotCreate);
    }
    if (mayCommit && !mayCommit()) {
        ::unlink(temporary.constData());
        throw NotCommitted();
    }
    if (::rename(temporary.constData(), encoded(target).constData()) != 0) {
        const int error = errno;
        ::unlink(temporary.constData());
        // The one who took the lock over removed the new file: it held a
        // change made under a lock that is no longer this write's.
        if (error == ENOENT && !guard.newName.isEmpty())
            throw NotCommitted();
        // A sticky folder keeps another user's file from being replaced.
        if (existed && (error == EPERM || error == EACCES || error == EBUSY)) {
            writeInPlace(target, parts, mayCommit, cannotCreate);
            return;
        }
        throw cannotCreate;
    }
    if (!SyncFolder(folder))
        throw cannotCreate;
}

QString composed(const QString& text)
{
    return text.normalized(QString::NormalizationForm_C);
}

bool sameLetters(const QString& a, const QString& b)
{
    return a == b || composed(a) == composed(b);
}

bool representable(const QString& text)
{
    QStringEncoder encoder(codepage);
    const QByteArray bytes = encoder.encode(text);
    QStringDecoder decoder(codepage);
    return !encoder.hasError() && QString(decoder.decode(bytes)) == text;
}

} // namespace LineFile
