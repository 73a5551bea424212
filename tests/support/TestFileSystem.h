#pragma once

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

// What some file systems do that this machine's do not, played by a real
// file system: orfelik_testfs (tests/support/TestFileSystemServer.cpp), a
// FUSE file system mounted over a folder of the test, passing every call
// through to what the folder held, all but the ones it plays. The program's
// code, Qt's and libsndfile's calls reach it through the kernel, as they
// would reach an NFS or APFS share. Each object mounts it while it lives.
//
// Where FUSE cannot run (no /dev/fuse, no permission, as in some containers
// and chroots) the object is not mounted: the test skips, saying why
// (SKIP_UNLESS_MOUNTED).
namespace TestFileSystem {

// Which of the calls that end a write tell that the data never reached the
// disk: the sync, the close, or each of them.
enum class LateFailure { Sync, Close, Both };

// orfelik_testfs mounted on a folder while the object lives.
class Mount {
public:
    Mount(const QString& folder, const QStringList& options) : folder_(QDir::cleanPath(folder))
    {
        const QString server = ORFELIK_TESTFS;
        if (QStandardPaths::findExecutable("fusermount3").isEmpty()) {
            unavailable_ = "fusermount3 is missing: FUSE cannot run here";
            return;
        }
        server_.start(server, options + QStringList{folder_});
        const QDeadlineTimer deadline(30000);
        while (!server_.canReadLine() && server_.state() != QProcess::NotRunning &&
               !deadline.hasExpired())
            server_.waitForReadyRead(int(deadline.remainingTime()));
        if (server_.canReadLine() && server_.readLine() == "mounted\n") {
            mounted_ = true;
            reenterWorkingFolder();
            return;
        }
        server_.waitForFinished(int(deadline.remainingTime()));
        // fusermount3 and libfuse may each say it: the first line.
        const QString said =
            QString::fromLocal8Bit(server_.readAllStandardError()).trimmed().section('\n', 0, 0);
        if (server_.state() == QProcess::NotRunning && server_.exitCode() == 77)
            unavailable_ = "FUSE cannot mount here: " + said;
        else
            failure_ = server + " did not mount " + folder_ + ": " + said;
        server_.kill();
        server_.waitForFinished();
    }
    ~Mount()
    {
        if (!mounted_)
            return;
        // A working folder in the mount would keep it busy.
        const QString working = QDir::currentPath();
        const bool inside = isInside(working);
        if (inside)
            QDir::setCurrent(QFileInfo(folder_).path());
        QProcess unmount;
        unmount.start("fusermount3", {"-u", folder_});
        unmount.waitForFinished();
        if (unmount.exitStatus() != QProcess::NormalExit || unmount.exitCode() != 0) {
            // Not left behind for the next test; this one has failed.
            QProcess::execute("fusermount3", {"-u", "-z", folder_});
            QTest::qFail(qPrintable("the test file system could not be unmounted: " +
                                    QString::fromLocal8Bit(unmount.readAllStandardError())),
                         __FILE__, __LINE__);
        }
        if (!server_.waitForFinished(30000))
            server_.kill();
        // Its own faults (a sanitizer's report among them) are the test's.
        if (server_.exitStatus() != QProcess::NormalExit || server_.exitCode() != 0)
            QTest::qFail(qPrintable("the test file system failed: " +
                                    QString::fromLocal8Bit(server_.readAllStandardError())),
                         __FILE__, __LINE__);
        if (inside)
            QDir::setCurrent(working);
    }
    Mount(const Mount&) = delete;
    Mount& operator=(const Mount&) = delete;

    bool mounted() const { return mounted_; }
    // Why FUSE cannot run here; empty where it can.
    QString unavailable() const { return unavailable_; }
    // What went wrong otherwise; empty when mounted.
    QString failure() const { return failure_; }

protected:
    // The lines the server has printed so far.
    QList<QByteArray> said()
    {
        // The server prints before it answers the call: the line is there.
        while (server_.waitForReadyRead(0)) {
        }
        while (server_.canReadLine())
            said_ << server_.readLine();
        return said_;
    }

private:
    bool isInside(const QString& path) const
    {
        return path == folder_ || path.startsWith(folder_ + '/');
    }
    // A working folder in the mounted folder is the one under the mount
    // until it is entered anew by its name.
    void reenterWorkingFolder()
    {
        const QString working = QDir::currentPath();
        if (isInside(working))
            QDir::setCurrent(working);
    }

    QString folder_;
    QProcess server_;
    bool mounted_ = false;
    QString unavailable_;
    QString failure_;
    QList<QByteArray> said_;
};

// While it lives, a regular file opened for writing in folder (a lock file,
// NAME.lock, aside) takes every write, but its syncs (fsync, fdatasync)
// and/or its closes fail with EIO, as NFS reports a write-back the server
// refused (a full or failing disk there) no sooner than the sync or close.
// The close still closes the file, as the system's does on any error. As on
// an NFS share, root there is held to the permission bits.
class FailingWriteBack : public Mount {
public:
    FailingWriteBack(const QString& folder, LateFailure where)
        : Mount(folder,
                QStringList{"--plain-root"} +
                    (where == LateFailure::Sync    ? QStringList{"--fail-sync"}
                     : where == LateFailure::Close ? QStringList{"--fail-close"}
                                                   : QStringList{"--fail-sync", "--fail-close"}))
    {
    }

    // How many calls have failed so far.
    int failures() { return int(said().size()); }
    // The files whose calls failed, by their paths in the folder.
    QStringList failedFiles()
    {
        QStringList files;
        for (const QByteArray& line : said()) // "failed CALL PATH"
            files << QString::fromUtf8(line.trimmed()).section(' ', 2);
        return files;
    }
};

// While it lives, folder folds the Unicode forms of its names, as APFS and
// HFS+ do, and network shares of their files: a name in either form (й
// composed, or и + combining breve) is the one entry there is, whichever form
// the call names it in. A new entry keeps the form it was made with, or with
// decomposing every new name is stored decomposed, as HFS+ stores them.
// Only the folder's own entries fold, not those of the folders in it. The
// folder need not be there yet: the mount is on the folder it is in.
class FoldingFolder : public Mount {
public:
    explicit FoldingFolder(const QString& folder, bool decomposing = false)
        : Mount(QFileInfo(folder).path(),
                QStringList{"--fold", QFileInfo(folder).fileName()} +
                    (decomposing ? QStringList{"--decompose"} : QStringList{}))
    {
    }
};

} // namespace TestFileSystem

// Skips the rest of the test where FUSE cannot run, and fails it where the
// mount failed otherwise.
#define SKIP_UNLESS_MOUNTED(mount)                                                                 \
    do {                                                                                           \
        if (!(mount).unavailable().isEmpty())                                                      \
            QSKIP(qPrintable((mount).unavailable()));                                              \
        QVERIFY2((mount).mounted(), qPrintable((mount).failure()));                                \
    } while (false)
