#include "store/Dictionary.h"

#include "store/Failure.h"
#include "store/FileLock.h"
#include "store/Folders.h"
#include "store/LineFile.h"

#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

namespace {

// The bytes of a regular file as the file system holds them now, or nothing
// when it is not one.
std::optional<QByteArray> bytesOf(const QString& path)
{
    return ReadFresh(path, LineFile::maxFileBytes);
}

} // namespace

Dictionary::Dictionary(QString home) : home_(std::move(home)) {}

QString Dictionary::templatePath() const
{
    return home_ + '/' + templateName;
}

QStringList Dictionary::load(const QString& path)
{
    LineFile::Encoding encoding{};
    onDisk_ = LineFile::load(path, &encoding);
    encoding_ = encoding;
    onDiskBytes_.reset();
    return onDisk_;
}

void Dictionary::save(const QString& path, const QStringList& lines)
{
    // A dictionary opened from the template's file is never written back.
    if (SameFile(path, templatePath()))
        throw Failure(QString("Cannot create file %1").arg(path));
    onDiskBytes_.reset();
    const FileLock* lock = lock_;
    LineFile::save(path, lines, encoding_, lock ? lock->guard() : LineFile::Guard{});
    onDisk_ = lines;
    // Kept so the next edit sees at the cost of a read, not of decoding the
    // file, that it is unchanged.
    onDiskBytes_ = LineFile::encode(lines, encoding_);
}

void Dictionary::underLock(const QString& path, List& list, const LockWait& wait,
                           const std::function<void()>& edit)
{
    const QStringList shown = list.terms();
    const QStringList disk = onDisk_;
    const std::optional<QByteArray> bytes = onDiskBytes_;
    const LineFile::Encoding encoding = encoding_;
    bool again = false;
    WithLock(path, wait, [&](const FileLock& lock) {
        if (again) {
            list.replace(shown);
            onDisk_ = disk;
            onDiskBytes_ = bytes;
            encoding_ = encoding;
        }
        again = true;
        lock_ = &lock;
        const auto done = qScopeGuard([this] { lock_ = nullptr; });
        edit();
    });
}

void Dictionary::close()
{
    onDisk_.clear();
    onDiskBytes_.reset();
    encoding_ = LineFile::Encoding::Windows1251;
}

std::optional<QStringList> Dictionary::changedOnDisk(const QString& path)
{
    if (onDiskBytes_ && bytesOf(path) == onDiskBytes_)
        return std::nullopt;
    QStringList lines;
    LineFile::Encoding encoding{};
    try {
        lines = LineFile::load(path, &encoding);
    } catch (const Failure&) {
        // Nothing there to keep: the command writes the list as it is, and the
        // save reports whether the file can be written.
        return std::nullopt;
    }
    // Another program may have saved it in another encoding: it is kept.
    encoding_ = encoding;
    if (lines == onDisk_)
        return std::nullopt;
    onDisk_ = lines;
    onDiskBytes_.reset();
    return lines;
}

qsizetype Dictionary::sameTermIn(const QStringList& lines, const QStringList& shown, qsizetype row)
{
    const QString& term = shown[row];
    qsizetype equalsBefore = 0;
    for (qsizetype i = 0; i < row; ++i)
        equalsBefore += shown[i] == term;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines[i] == term && equalsBefore-- == 0)
            return i;
    }
    return -1;
}

void Dictionary::removeTerm(const QString& path, List& list, qsizetype row, bool withSound,
                            const LockWait& wait)
{
    const QStringList shown = list.terms();
    const QString term = shown[row];
    underLock(path, list, wait, [&] {
        std::optional<QStringList> lines = changedOnDisk(path);
        if (!lines) {
            if (withSound)
                DeleteSoundFile(term, templatePath());
            list.removeRow(row);
            save(path, list.terms());
            return;
        }
        const qsizetype at = sameTermIn(*lines, shown, row);
        if (at >= 0) {
            if (withSound)
                DeleteSoundFile(term, templatePath());
            lines->removeAt(at);
        }
        list.replace(*lines);
        if (at >= 0)
            save(path, *lines);
    });
}

void Dictionary::saveAdded(const QString& path, List& list, qsizetype added, const LockWait& wait)
{
    underLock(path, list, wait, [&] {
        if (std::optional<QStringList> lines = changedOnDisk(path)) {
            const QStringList shown = list.terms();
            list.replace(*lines + shown.mid(shown.size() - added));
        }
        save(path, list.terms());
    });
}
