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
// Every line followed by CR LF; no lines give no bytes.
QByteArray encode(const QStringList& lines);

// Reads the whole file; "Cannot open file %s" when it cannot be read.
QStringList load(const QString& path);
// Replaces the file atomically; "Cannot create file %s" when that fails, and
// then the old file is left as it was.
void save(const QString& path, const QStringList& lines);

// Whether the text survives a round trip through Windows-1251.
bool representable(const QString& text);

} // namespace LineFile
