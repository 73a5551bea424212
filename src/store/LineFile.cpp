#include "store/LineFile.h"

#include "store/Failure.h"
#include "store/Folders.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>
#include <cerrno>
#include <new>
#include <unistd.h>

namespace LineFile {
constexpr auto codepage = "windows-1251";

QString decodeText(const QByteArray& bytes)
{
    QByteArrayView raw(bytes);
    if (const qsizetype nul = raw.indexOf('\0'); nul >= 0)
        raw = raw.first(nul);
    // One decoder run for the whole file: Windows-1251 is single-byte and keeps
    // CR and LF, so the breaks stand where they stood in the bytes.
    QStringDecoder decoder(codepage);
    return decoder.decode(raw);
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

QStringList decode(const QByteArray& bytes)
{
    const QString text = decodeText(bytes);
    const QList<QStringView> views = splitLines(text);
    QStringList lines;
    lines.reserve(views.size());
    for (const QStringView line : views)
        lines.append(line.toString());
    return lines;
}

QByteArray encode(const QStringList& lines)
{
    QStringEncoder encoder(codepage);
    QByteArray bytes;
    for (const QString& line : lines) {
        bytes += encoder.encode(line);
        bytes += "\r\n";
    }
    return bytes;
}

QByteArray read(const QString& path)
{
    const auto cannotOpen = [&] { return Failure(QString("Cannot open file %1").arg(path)); };
    QFile file;
    const int fd = OpenRegularFile(path, maxFileBytes);
    if (fd < 0 || !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        if (fd >= 0)
            ::close(fd);
        throw cannotOpen();
    }
    QByteArray bytes = file.readAll();
    // The file may have grown since it was measured.
    if (file.error() != QFileDevice::NoError || bytes.size() > maxFileBytes)
        throw cannotOpen();
    return bytes;
}

QStringList load(const QString& path)
{
    try {
        return decode(read(path));
    } catch (const std::bad_alloc&) {
        throw Failure(QString("Cannot open file %1").arg(path));
    }
}

void save(const QString& path, const QStringList& lines)
{
    write(path, {encode(lines)});
}

void write(const QString& path, const QList<QByteArray>& parts)
{
    const auto cannotCreate = [&] { return Failure(QString("Cannot create file %1").arg(path)); };
    // QSaveFile would rename a new file over a device or a FIFO.
    if (IsSpecialFile(path))
        throw cannotCreate();
    QSaveFile file(path);
    file.setDirectWriteFallback(true);
    if (!file.open(QIODevice::WriteOnly))
        throw cannotCreate();
    for (const QByteArray& part : parts) {
        if (file.write(part) != part.size())
            throw cannotCreate();
    }
    // QSaveFile buffers small writes and its commit ignores a failure to flush
    // them (Qt 6.4): flush first, so a full disk never replaces the file. The
    // commit syncs a new file but not one written in place. A file system
    // that cannot sync at all (EINVAL) keeps the data all the same.
    if (!file.flush() || (::fsync(file.handle()) != 0 && errno != EINVAL) || !file.commit())
        throw cannotCreate();
    SyncFolderOf(path);
}

bool representable(const QString& text)
{
    QStringEncoder encoder(codepage);
    const QByteArray bytes = encoder.encode(text);
    QStringDecoder decoder(codepage);
    return !encoder.hasError() && QString(decoder.decode(bytes)) == text;
}

} // namespace LineFile
