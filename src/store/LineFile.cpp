#include "store/LineFile.h"

#include "store/Error.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>

namespace LineFile {
constexpr auto codepage = "windows-1251";

QStringList decode(const QByteArray& bytes)
{
    QByteArrayView raw(bytes);
    if (const qsizetype nul = raw.indexOf('\0'); nul >= 0)
        raw = raw.first(nul);
    // One decoder run for the whole file: Windows-1251 is single-byte and keeps
    // CR and LF, so the breaks stand where they stood in the bytes.
    QStringDecoder decoder(codepage);
    const QString text = decoder.decode(raw);

    QStringList lines;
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

QStringList load(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QString("Cannot open file %1").arg(path));
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw Error(QString("Cannot open file %1").arg(path));
    return decode(bytes);
}

void save(const QString& path, const QStringList& lines)
{
    QSaveFile file(path);
    const QByteArray bytes = encode(lines);
    // QSaveFile buffers small writes and its commit ignores a failure to flush
    // them (Qt 6.4): flush first, so a full disk never replaces the file.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush() ||
        !file.commit())
        throw Error(QString("Cannot create file %1").arg(path));
}

bool representable(const QString& text)
{
    QStringEncoder encoder(codepage);
    const QByteArray bytes = encoder.encode(text);
    QStringDecoder decoder(codepage);
    return !encoder.hasError() && QString(decoder.decode(bytes)) == text;
}

} // namespace LineFile
