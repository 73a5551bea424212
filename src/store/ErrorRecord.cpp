#include "store/ErrorRecord.h"

#include "store/Failure.h"
#include "store/FileLock.h"
#include "store/LineFile.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <new>
#include <unordered_map>
#include <vector>

namespace ErrorRecord {
namespace {

constexpr int fieldCount = 4;

// A record's texts are short words and names, looked up once per line of a
// long file: a plain FNV-1a over their UTF-16 units costs a fraction of
// QHash's general-purpose hash, and nothing here needs its seeding against
// crafted keys (the file is the teacher's own, and a bad spread only slows).
struct ShortTextHash {
    std::size_t operator()(QStringView text) const noexcept
    {
        std::size_t hash = 14695981039346656037ull;
        for (const QChar c : text)
            hash = (hash ^ c.unicode()) * 1099511628211ull;
        return hash;
    }
};
template <typename Value> using TextMap = std::unordered_map<QStringView, Value, ShortTextHash>;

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
        const char16_t c = text[i].unicode();
        if (shape[i] == 'd' ? c < u'0' || c > u'9' : c != char16_t(shape[i]))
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

Record::Record(QString text) : text_(std::move(text))
{
    // A class's record runs to many thousands of lines and is read whenever
    // the window opens: one pass over the text finds the breaks (as LineFile
    // splits lines) and the tabs together, with no list of lines between.
    // Letters lie far above both, and a QString's text ends in a NUL (the
    // decoded text holds none before it), so most characters take one
    // comparison.
    const QChar* const end = text_.constEnd();
    entries_.reserve(text_.size() / 16); // lines are longer than that
    QStringView fields[fieldCount];
    int count = 0;
    const QChar* p = text_.constData();
    const QChar* fieldStart = p;
    for (;; ++p) {
        while (p->unicode() > u'\r')
            ++p;
        if (*p == u'\t') {
            if (count < fieldCount)
                fields[count] = QStringView(fieldStart, p);
            ++count;
            fieldStart = p + 1;
            continue;
        }
        if (p != end && *p != u'\r' && *p != u'\n')
            continue;
        if (count == fieldCount - 1 && isTime(fields[0])) {
            fields[count] = QStringView(fieldStart, p);
            entries_.append({fields[0], fields[1], fields[2], fields[3]});
        }
        if (p == end)
            break;
        if (*p == u'\r' && p[1] == u'\n')
            ++p;
        fieldStart = p + 1;
        count = 0;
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
            const QList<WrongTry>& wrongTries, const LockWait& wait)
{
    if (wrongTries.isEmpty())
        return;
    QStringList lines;
    for (const WrongTry& wrongTry : wrongTries)
        lines.append(makeLine(when, learner, wrongTry));

    WithLock(path, wait, [&](const FileLock& lock) {
        QByteArray old;
        if (QFileInfo::exists(path) || QFileInfo(path).isSymLink()) {
            try {
                old = LineFile::read(path);
            } catch (const Failure&) {
                // A record that cannot be read is not replaced by one without it.
                throw Failure(QString("Cannot create file %1").arg(path));
            }
        }
        // The record stays in the encoding it is in. A term that Windows-1251
        // cannot hold (from a dictionary saved as UTF-8) would be recorded as "?"
        // and never found again: the record then goes over to UTF-8 whole.
        LineFile::Encoding encoding = LineFile::encodingOf(old);
        if (encoding == LineFile::Encoding::Windows1251 &&
            !std::all_of(lines.cbegin(), lines.cend(), LineFile::representable)) {
            encoding = LineFile::Encoding::Utf8;
            old = LineFile::encode(LineFile::decode(old), encoding);
        }
        // The BOM, if any, is in front of the old lines already.
        const QByteArray added = LineFile::encode(lines, encoding == LineFile::Encoding::Windows1251
                                                             ? encoding
                                                             : LineFile::Encoding::Utf8);
        // Past the bound the record could no longer be read back; nothing is cut
        // from it without the teacher knowing, so the new lines are refused.
        if (old.size() + added.size() > LineFile::maxFileBytes)
            throw Failure(QString("Cannot create file %1: the record is full").arg(path));
        // A last line without its break gets one, so the new lines stay lines.
        if (!old.isEmpty() && !old.endsWith('\n') && !old.endsWith('\r'))
            old += "\r\n";
        LineFile::write(path, {old, added}, lock.guard());
    });
}

QList<HardWord> hardWords(const QList<Entry>& entries, const QStringList& terms,
                          const Filter& filter)
{
    // Each entry costs one look-up of its term, one of its learner and one of
    // what was typed.
    struct Tally {
        int wrongTries = 0;
        std::vector<int> learners; // ids, each once
        TextMap<int> misspellings;
    };
    TextMap<int> index; // term → its first place in the dictionary
    for (int i = 0; i < terms.size(); ++i)
        index.try_emplace(terms[i], i);
    TextMap<int> learnerIds;
    std::vector<Tally> tallies(terms.size());
    for (const Entry& entry : entries) {
        if (filter.learner && entry.learner != *filter.learner)
            continue;
        if (!filter.since.isEmpty() && entry.when < QStringView(filter.since))
            continue;
        const auto place = index.find(entry.term);
        if (place == index.end())
            continue; // a term no longer in the dictionary
        Tally& tally = tallies[place->second];
        ++tally.wrongTries;
        const int learner =
            learnerIds.try_emplace(entry.learner, int(learnerIds.size())).first->second;
        if (std::find(tally.learners.begin(), tally.learners.end(), learner) ==
            tally.learners.end())
            tally.learners.push_back(learner);
        ++tally.misspellings[entry.typed];
    }

    QList<HardWord> words;
    for (int place = 0; place < int(tallies.size()); ++place) {
        const Tally& tally = tallies[place];
        if (tally.wrongTries == 0)
            continue;
        HardWord word{terms[place], tally.wrongTries, int(tally.learners.size()), {}};
        std::vector<std::pair<QStringView, int>> typed(tally.misspellings.begin(),
                                                       tally.misspellings.end());
        std::sort(typed.begin(), typed.end(), [](const auto& a, const auto& b) {
            return a.second != b.second ? a.second > b.second : a.first < b.first;
        });
        for (std::size_t i = 0; i < std::min<std::size_t>(typed.size(), 3); ++i)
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
    TextMap<bool> seen;
    QStringList names;
    for (const Entry& entry : entries) {
        if (seen.try_emplace(entry.learner, true).second)
            names.append(entry.learner.toString());
    }
    names.sort();
    return names;
}

QString daysBefore(const QDateTime& now, int days)
{
    return now.addDays(-days).toString(timeFormat);
}

} // namespace ErrorRecord
