#include "store/ErrorRecord.h"

#include "store/Failure.h"
#include "store/FileLock.h"
#include "store/LineFile.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <algorithm>
#include <new>

namespace ErrorRecord {
namespace {

constexpr int fieldCount = 4;

QString field(QString text)
{
    return text.replace(u'\t', u' ');
}

// "yyyy-MM-dd HH:mm" in digits; the calendar is not checked, a record's
// times only sort and compare.
bool isTime(QStringView text)
{
    static constexpr char shape[] = "dddd-dd-dd dd:dd";
    if (text.size() != qsizetype(sizeof shape - 1))
        return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (shape[i] == 'd' ? !c.isDigit() || c.unicode() > '9' : c != QChar(shape[i]))
            return false;
    }
    return true;
}

} // namespace

QString pathFor(const QString& dictFile)
{
    const QFileInfo file(dictFile);
    return QDir(file.path()).filePath(file.completeBaseName() + ".err");
}

QString makeLine(const QDateTime& when, const QString& learner, const WrongTry& wrongTry)
{
    return when.toString(timeFormat) + u'\t' + field(learner) + u'\t' + field(wrongTry.term) +
           u'\t' + field(wrongTry.typed);
}

bool parseLine(QStringView line, Entry& entry)
{
    QStringView fields[fieldCount];
    int count = 0;
    qsizetype start = 0;
    for (;;) {
        const qsizetype tab = line.indexOf(u'\t', start);
        if (count == fieldCount)
            return false;
        fields[count++] = tab < 0 ? line.sliced(start) : line.sliced(start, tab - start);
        if (tab < 0)
            break;
        start = tab + 1;
    }
    if (count != fieldCount || !isTime(fields[0]))
        return false;
    entry = {fields[0], fields[1], fields[2], fields[3]};
    return true;
}

Record::Record(QString text) : text_(std::move(text))
{
    const QList<QStringView> lines = LineFile::splitLines(text_);
    entries_.reserve(lines.size());
    Entry entry;
    for (const QStringView line : lines) {
        if (parseLine(line, entry))
            entries_.append(entry);
    }
}

Record Record::load(const QString& path)
{
    if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink())
        return {};
    try {
        return Record(LineFile::decodeText(LineFile::read(path)));
    } catch (const std::bad_alloc&) {
        throw Failure(QString("Cannot open file %1").arg(path));
    }
}

void append(const QString& path, const QDateTime& when, const QString& learner,
            const QList<WrongTry>& wrongTries)
{
    if (wrongTries.isEmpty())
        return;
    QStringList lines;
    for (const WrongTry& wrongTry : wrongTries)
        lines.append(makeLine(when, learner, wrongTry));
    const QByteArray added = LineFile::encode(lines);

    const FileLock lock(path);
    QByteArray old;
    if (QFileInfo::exists(path) || QFileInfo(path).isSymLink()) {
        try {
            old = LineFile::read(path);
        } catch (const Failure&) {
            // A record that cannot be read is not replaced by one without it.
            throw Failure(QString("Cannot create file %1").arg(path));
        }
    }
    // Past the bound the record could no longer be read back; nothing is cut
    // from it without the teacher knowing, so the new lines are refused.
    if (old.size() + added.size() > LineFile::maxFileBytes)
        throw Failure(QString("Cannot create file %1: the record is full").arg(path));
    // A last line without its break gets one, so the new lines stay lines.
    if (!old.isEmpty() && !old.endsWith('\n') && !old.endsWith('\r'))
        old += "\r\n";
    LineFile::write(path, {old, added});
}

QList<HardWord> hardWords(const QList<Entry>& entries, const QStringList& terms,
                          const Filter& filter)
{
    struct Tally {
        int wrongTries = 0;
        QSet<QStringView> learners;
        QHash<QStringView, int> misspellings;
    };
    QHash<QStringView, int> index; // term → its first place in the dictionary
    for (int i = 0; i < terms.size(); ++i) {
        if (!index.contains(terms[i]))
            index.insert(terms[i], i);
    }
    QHash<int, Tally> tallies;
    for (const Entry& entry : entries) {
        if (filter.learner && entry.learner != *filter.learner)
            continue;
        if (!filter.since.isEmpty() && entry.when < QStringView(filter.since))
            continue;
        const auto place = index.constFind(entry.term);
        if (place == index.constEnd())
            continue; // a term no longer in the dictionary
        Tally& tally = tallies[*place];
        ++tally.wrongTries;
        tally.learners.insert(entry.learner);
        ++tally.misspellings[entry.typed];
    }

    QList<HardWord> words;
    words.reserve(tallies.size());
    QList<int> places = tallies.keys();
    std::sort(places.begin(), places.end());
    for (const int place : places) {
        const Tally& tally = tallies[place];
        HardWord word{terms[place], tally.wrongTries, int(tally.learners.size()), {}};
        QList<std::pair<QStringView, int>> typed(tally.misspellings.keyValueBegin(),
                                                 tally.misspellings.keyValueEnd());
        std::sort(typed.begin(), typed.end(), [](const auto& a, const auto& b) {
            return a.second != b.second ? a.second > b.second : a.first < b.first;
        });
        for (qsizetype i = 0; i < std::min<qsizetype>(typed.size(), 3); ++i)
            word.misspellings.append({typed[i].first.toString(), typed[i].second});
        words.append(std::move(word));
    }
    std::stable_sort(words.begin(), words.end(), [](const HardWord& a, const HardWord& b) {
        return a.wrongTries > b.wrongTries;
    });
    return words;
}

QStringList learners(const QList<Entry>& entries)
{
    QSet<QStringView> seen;
    QStringList names;
    for (const Entry& entry : entries) {
        if (!seen.contains(entry.learner)) {
            seen.insert(entry.learner);
            names.append(entry.learner.toString());
        }
    }
    names.sort();
    return names;
}

QString daysBefore(const QDateTime& now, int days)
{
    return now.addDays(-days).toString(timeFormat);
}

} // namespace ErrorRecord
