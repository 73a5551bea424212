#pragma once

#include "store/FileLock.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// The record of wrong tries, "<dictionary name>.err" beside the dictionary:
// one line per wrong try of every finished dictation, oldest first, in the
// line-file format, tab-separated: when ("yyyy-MM-dd HH:mm"), the learner's
// name as typed, the term asked, and what was typed. It sits beside the
// results log, which keeps only a count per test, so a teacher can see which
// words a class misses and how.
namespace ErrorRecord {

struct WrongTry {
    QString term;
    QString typed;
    bool operator==(const WrongTry&) const = default;
};

// One wrong try as the record holds it; the texts are views into the
// Record's text, which they must not outlive.
struct Entry {
    QStringView when; // "yyyy-MM-dd HH:mm": sorts as the time does
    QStringView learner;
    QStringView term;
    QStringView typed;
};

inline constexpr auto timeFormat = "yyyy-MM-dd HH:mm";

// The record of the dictionary at dictFile: its folder, its base name, ".err".
QString pathFor(const QString& dictFile);

// One line of the record; tabs inside a field become blanks, since the tab
// separates the fields.
QString makeLine(const QDateTime& when, const QString& learner, const WrongTry& wrongTry);
// A record read whole: one text, and the entries of its lines that parse. A
// line that does not (another number of fields, a time that is not one) is
// skipped, and left in the file as it is.
// The record is read far more often than it is written, and a class's record
// grows long, so the entries are views into the text rather than copies.
class Record {
public:
    Record() = default;
    explicit Record(QString text);
    Record(Record&&) = default;
    Record& operator=(Record&&) = default;
    Record(const Record&) = delete;
    Record& operator=(const Record&) = delete;

    // No file is an empty record; "Cannot open file <path>" when there is one
    // that cannot be read.
    static Record load(const QString& path);

    const QList<Entry>& entries() const { return entries_; }

private:
    QString text_;
    QList<Entry> entries_;
};
// Appends one line per wrong try, under the record's lock, reading the file
// afresh and replacing it whole, so copies finishing at once lose no line.
// Creates the record when there is none. "Cannot create file <path>" when it
// cannot be written, and "Cannot create file <path>: the record is full" when
// it would grow past what the program reads back; the file is then left as
// it was. wait is how another copy's turn is waited for (see FileLock).
void append(const QString& path, const QDateTime& when, const QString& learner,
            const QList<WrongTry>& wrongTries, const LockWait& wait = {});

// A term of the dictionary with its wrong tries.
struct HardWord {
    QString term;
    int wrongTries = 0;
    int learners = 0;                            // distinct learners who missed it
    QList<std::pair<QString, int>> misspellings; // the commonest, most first, at most 3
};

struct Filter {
    std::optional<QString> learner; // none: every learner
    QString since;                  // empty: the whole record; else entries at or after this time
};

// The terms of `terms` that have wrong tries in the entries the filter lets
// through, most wrong tries first (then in the dictionary's order). Each term
// appears once however often the dictionary lists it.
QList<HardWord> hardWords(const QList<Entry>& entries, const QStringList& terms,
                          const Filter& filter = {});
// The learners named in the record, sorted, each once.
QStringList learners(const QList<Entry>& entries);
// The time `days` days before now, as the record writes times.
QString daysBefore(const QDateTime& now, int days);

} // namespace ErrorRecord
