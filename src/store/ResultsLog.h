#pragma once

#include <QDate>
#include <QLocale>
#include <QString>
#include <QStringList>

#include "store/FileLock.h"

// The results log, "Top.top" in HomeDir: one row per finished test, newest
// first, in the line-file format. The program never creates it except by
// clearing it.
namespace ResultsLog {

inline constexpr auto fileName = "Top.top";

// Appends blanks up to 10 characters; longer text is left as it is.
QString DopProb(const QString& text);

// The date as the row shows it: the short date format when every date of the
// year fits 10 characters in it, else "dd.MM.yyyy".
QString rowDate(const QDate& date, const QLocale& locale = QLocale::system());

// One row: date, a blank, name, six blanks, words, errors and the file-name
// part of dictFile; every field but the date cut to 10 and padded to 10.
QString makeRow(const QString& date, const QString& name, int wordCount, int errorsTotal,
                const QString& dictFile);

// The columns of a row with a ten-character date, in characters: the date
// and its blank, the name and its six blanks, the words, the errors, the
// dictionary.
inline constexpr int fieldWidths[] = {11, 16, 10, 10, 10};

// The rows as stored; "Cannot open file <path>" when the log is missing.
QStringList load(const QString& path);
// Puts row in front of the log. Copies of the program sharing the folder, on
// this computer or on others, take turns (see FileLock; wait is how a turn is
// waited for), so none loses a row. A missing log is an error, and none is
// created.
void prepend(const QString& path, const QString& row, const LockWait& wait = {});
// Leaves the log as an empty file.
void clear(const QString& path, const LockWait& wait = {});

} // namespace ResultsLog
