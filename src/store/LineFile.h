#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The text format of dictionary files and the results log: Windows-1251 lines,
// each written with CR LF.
namespace LineFile {

// Splits file bytes into lines: breaks at CR, LF or CR LF (LF CR is two
// breaks); a NUL ends the text; a final break adds no empty line.
QStringList decode(const QByteArray& bytes);
// The same in two steps, for a reader that keeps views into one text: the
// text up to a NUL, and its lines.
QString decodeText(const QByteArray& bytes);
QList<QStringView> splitLines(QStringView text);
// Every line followed by CR LF; no lines give no bytes.
QByteArray encode(const QStringList& lines);

// The largest line file read. A dictionary of a million terms takes 13 MB and
// a results log of a million rows 59 MB; this much text already costs close to
// a gigabyte once split into lines.
inline constexpr qint64 maxFileBytes = qint64(64) << 20;

// The whole file's bytes; "Cannot open file %s" when it is no regular file,
// is larger than maxFileBytes or cannot be read.
QByteArray read(const QString& path);
// Reads the whole file (see read) and splits it into lines.
QStringList load(const QString& path);
// Replaces the file atomically, then syncs its folder; in a folder where no
// file can be created, writes the file itself in place. "Cannot create file
// %s" when that fails or when something other than a regular file (a device,
// a FIFO, a folder) stands there, and then the old file is left as it was.
// A link is written through.
void save(const QString& path, const QStringList& lines);
// The same for bytes: writes the parts one after the other.
void write(const QString& path, const QList<QByteArray>& parts);

// Whether the text survives a round trip through Windows-1251.
bool representable(const QString& text);

} // namespace LineFile
