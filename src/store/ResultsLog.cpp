#include "store/ResultsLog.h"

#include "store/Failure.h"
#include "store/FileLock.h"
#include "store/LineFile.h"

#include <QFileInfo>
#include <cstring>

namespace ResultsLog {
namespace {

constexpr int fieldWidth = 10;

QString field(const QString& text)
{
    return DopProb(text.left(fieldWidth));
}

// Whether the bytes are exactly what LineFile::encode writes for their lines:
// no NUL, every break a CR LF, and a break at the end. Such a log can take a
// new row in front without being decoded and encoded again.
bool canonical(const QByteArray& bytes)
{
    const char* p = bytes.constData();
    const char* const end = p + bytes.size();
    if (p == end)
        return true;
    if (end[-1] != '\n')
        return false;
    while (p < end) {
        const char* crlf = static_cast<const char*>(std::memchr(p, '\r', end - p));
        const char* stop = crlf ? crlf : end;
        if (std::memchr(p, '\n', stop - p) || std::memchr(p, '\0', stop - p))
            return false;
        if (!crlf)
            return true;
        if (crlf + 1 == end || crlf[1] != '\n')
            return false;
        p = crlf + 2;
    }
    return true;
}

bool shortDatesFit(int year, const QLocale& locale)
{
    // Days 22 to 28 of every month have two digits and every weekday, so they
    // show the format's longest day, month and weekday names.
    for (int month = 1; month <= 12; ++month)
        for (int day = 22; day <= 28; ++day)
            if (locale.toString(QDate(year, month, day), QLocale::ShortFormat).size() > fieldWidth)
                return false;
    return true;
}

} // namespace

QString DopProb(const QString& text)
{
    QString result = text;
    while (result.size() < fieldWidth)
        result += u' ';
    return result;
}

QString rowDate(const QDate& date, const QLocale& locale)
{
    // A short date longer than the field would lose its year when cut ("22 Dec 202").
    // The choice goes by the format, not by the day, so one log keeps one form:
    // a format that can run past the field is always written as digits.
    if (shortDatesFit(date.year(), locale))
        return locale.toString(date, QLocale::ShortFormat);
    return date.toString("dd.MM.yyyy");
}

QString makeRow(const QString& date, const QString& name, int wordCount, int errorsTotal,
                const QString& dictFile)
{
    // A file name made on a Mac has its letters decomposed; the log holds them
    // as letters, which Windows-1251 can store, not as "?" for the marks.
    return date + u' ' + field(name) + QString(6, u' ') + field(QString::number(wordCount)) +
           field(QString::number(errorsTotal)) +
           field(LineFile::composed(QFileInfo(dictFile).fileName()));
}

QStringList load(const QString& path)
{
    return LineFile::load(path);
}

void prepend(const QString& path, const QString& row, const LockWait& wait)
{
    WithLock(path, wait, [&](const FileLock& lock) {
        const LineFile::Guard mine = lock.guard();
        QByteArray old = LineFile::read(path);
        // The log stays in the encoding it is in, a BOM in front of it all.
        const LineFile::Encoding encoding = LineFile::encodingOf(old);
        if (canonical(old)) {
            if (encoding == LineFile::Encoding::Utf8WithBom)
                LineFile::write(path, {LineFile::encode({row}, encoding), old.sliced(3)}, mine);
            else
                LineFile::write(path, {LineFile::encode({row}, encoding), old}, mine);
            return;
        }
        QStringList rows = LineFile::decode(old);
        old.clear();
        rows.prepend(row);
        LineFile::write(path, {LineFile::encode(rows, encoding)}, mine);
    });
}

void clear(const QString& path, const LockWait& wait)
{
    WithLock(path, wait, [&](const FileLock& lock) {
        LineFile::save(path, {}, LineFile::Encoding::Windows1251, lock.guard());
    });
}

} // namespace ResultsLog
