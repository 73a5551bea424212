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
    const auto cannotOpen = [&] { return Failure(QString("Cannot open file %1").arg(path)); };
    // It opens; it is only more than the program reads.
    const auto tooLarge = [&] { return Failure(QString("File %1 is too large").arg(path)); };
    QFile file;
    bool overBound = false;
    const int fd = OpenRegularFile(path, maxFileBytes, nullptr, &overBound);
    if (fd < 0 || !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        if (fd >= 0)
            ::close(fd);
        throw overBound ? tooLarge() : cannotOpen();
    }
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw cannotOpen();
    // The file may have grown since it was measured.
    if (bytes.size() > maxFileBytes)
        throw tooLarge();
    return bytes;
}

QStringList load(const QString& path, Encoding* encoding)
{
    try {
        return decode(read(path), encoding);
    } catch (const std::bad_alloc&) {
        throw Failure(QString("Cannot open file %1").arg(path));
    }
}

void save(const QString& path, const QStringList& lines, Encoding encoding)
{
    write(path, {encode(lines, encoding)});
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
