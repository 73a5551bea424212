#pragma once

#include "store/FileLock.h"
#include "store/LineFile.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// A dictionary file (".ttt"): one term per line in the line-file format, with
// each term's sound, term + ".wav", in the working folder beside it. The
// object remembers the file as this copy of the program last read or wrote
// it. Copies of the program sharing a dictionary take turns at its lock, and
// an edit made after another copy changed the file is made to the file as it
// is then, so that neither copy loses the other's terms.
class Dictionary {
public:
    // The recording template in the home folder: it is only ever read, so no
    // dictionary is saved over it and no term's sound deletes it.
    static constexpr auto templateName = "Nado.wav";

    // home is the folder that holds the recording template.
    explicit Dictionary(QString home = {});

    // The file's lines; "Cannot open file <path>" when it cannot be read, and
    // what was known of the file before stays.
    QStringList load(const QString& path);
    // Writes lines as the whole file, in the encoding it was read in;
    // "Cannot create file <path>" when it cannot be written or is the
    // recording template, and then the file is left as it was.
    void save(const QString& path, const QStringList& lines);
    // Forgets the file: no dictionary is open.
    void close();

    // The file's lines when another copy changed them since this one last
    // read or wrote the file, else nullopt. A file that cannot be read counts
    // as unchanged: there is nothing in it to keep, and the write that follows
    // says whether it can be written. Called under the file's lock.
    std::optional<QStringList> changedOnDisk(const QString& path);

    // The list a window shows of the dictionary. It follows each edit before
    // the file is written, so that a write that fails leaves the edit in the
    // list, and the next edit writes it.
    class List {
    public:
        virtual ~List() = default;
        virtual QStringList terms() const = 0;
        // The edit made to the list as shown: the term at row is gone.
        virtual void removeRow(qsizetype row) = 0;
        // The file's lines after another copy's change, with the edit made to them.
        virtual void replace(const QStringList& lines) = 0;
    };

    // Under the file's lock, removes the term at row of the list from the
    // file: the one at the same place among its equals in the file as it is
    // now. A term another copy removed meanwhile is not there to remove, and
    // then nothing is written and no sound deleted. withSound: also deletes
    // the term's sound in the working folder. wait is how another copy's turn
    // is waited for (see FileLock).
    void removeTerm(const QString& path, List& list, qsizetype row, bool withSound,
                    const LockWait& wait = {});
    // Under the file's lock, writes the list, whose last `added` terms are
    // new; when another copy changed the file meanwhile, the new terms go
    // after the lines it holds now.
    void saveAdded(const QString& path, List& list, qsizetype added, const LockWait& wait = {});

    // The place in lines of the term at row of shown, counted among its
    // equals; -1 when lines hold fewer of them.
    static qsizetype sameTermIn(const QStringList& lines, const QStringList& shown, qsizetype row);

private:
    QString templatePath() const;
    // Runs edit under the file's lock. When the lock was lost before the
    // edit's save committed, the list and what is known of the file go back
    // to how they were, and the edit runs again under a new lock.
    void underLock(const QString& path, List& list, const LockWait& wait,
                   const std::function<void()>& edit);

    QString home_;
    // The file's lines as this copy last read or wrote them. While the file
    // still holds them, an edit writes the whole list as shown (with a change
    // an earlier failed save kept only there); otherwise another copy changed
    // the file, and the edit is made to the file's own lines.
    QStringList onDisk_;
    // The file's bytes as this copy last wrote them, when it did: comparing
    // them costs a read, where comparing the lines costs decoding the file.
    std::optional<QByteArray> onDiskBytes_;
    // How the file's text is stored, as last read: a list a text editor saved
    // as UTF-8 is written back so. A new file is Windows-1251.
    LineFile::Encoding encoding_ = LineFile::Encoding::Windows1251;
    // The lock the running edit holds; a save commits only while it is ours.
    const FileLock* lock_ = nullptr;
};
