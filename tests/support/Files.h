#pragma once

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringEncoder>
#include <QTest>
#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

// What a folder holds, entry by entry: file bytes, folders, link targets.
// Two snapshots are equal when nothing below the folder was changed.
inline QMap<QString, QByteArray> snapshot(const QString& root)
{
    QMap<QString, QByteArray> entries;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info = it.fileInfo();
        const QString name = QDir(root).relativeFilePath(path);
        if (info.isSymLink()) {
            entries[name] = "link:" + QFile::encodeName(info.symLinkTarget());
        } else if (info.isDir()) {
            entries[name] = "folder";
        } else {
            QFile file(path);
            entries[name] =
                file.open(QIODevice::ReadOnly) ? "file:" + file.readAll() : "unreadable";
        }
    }
    return entries;
}

// While it lives, this process cannot make a file longer than `bytes`: a write
// past it fails with EFBIG, as on a full disk (SIGXFSZ is ignored).
class FileSizeLimit {
public:
    explicit FileSizeLimit(qint64 bytes)
    {
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &old_);
        rlimit limit = old_;
        limit.rlim_cur = rlim_t(bytes);
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &old_); }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit old_{};
};

// Permissions mean nothing to root. A test that needs them runs, when this
// process is root, once more as user nobody in a child of this test program
// (only the current function and data row); the child's result is the test's.
struct AsNobody {
    enum Outcome { Child, Passed, Failed, Unavailable };

    static Outcome run(const char* function, const char* dataTag, QString* output)
    {
        if (::geteuid() != 0)
            return Child;
        const QString setpriv = QStandardPaths::findExecutable("setpriv");
        const QString self = QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath();
        if (setpriv.isEmpty() || !nobodyCanRun(self))
            return Unavailable;
        QString test = function;
        if (dataTag && *dataTag)
            test += ':' + QString::fromUtf8(dataTag);
        QProcess child;
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.setWorkingDirectory(QDir::tempPath());
        child.start(setpriv,
                    {"--reuid=65534", "--regid=65534", "--clear-groups", "--", self, test});
        if (!child.waitForFinished(120000))
            child.kill();
        *output = QString::fromUtf8(child.readAll());
        return child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0 ? Passed
                                                                                   : Failed;
    }

private:
    // Every folder on the way to the program must let others in.
    static bool nobodyCanRun(const QString& program)
    {
        QFileInfo info(program);
        if (!(info.permissions() & QFileDevice::ExeOther))
            return false;
        for (QDir dir = info.dir(); !dir.isRoot(); dir.cdUp()) {
            if (!(QFileInfo(dir.path()).permissions() & QFileDevice::ExeOther))
                return false;
        }
        return true;
    }
};

// Runs the rest of the test function as nobody when this process is root.
#define RUN_AS_NOBODY_WHEN_ROOT()                                                                  \
    do {                                                                                           \
        QString childOutput;                                                                       \
        switch (                                                                                   \
            AsNobody::run(QTest::currentTestFunction(), QTest::currentDataTag(), &childOutput)) {  \
        case AsNobody::Child:                                                                      \
            break;                                                                                 \
        case AsNobody::Passed:                                                                     \
            return;                                                                                \
        case AsNobody::Failed:                                                                     \
            QFAIL(qPrintable("as user nobody:\n" + childOutput));                                  \
        case AsNobody::Unavailable:                                                                \
            QSKIP("root ignores permissions, and user nobody cannot run this program here");       \
        }                                                                                          \
    } while (false)

// Byte-level file helpers for tests.
namespace Files {

inline QByteArray cp1251(const QString& text)
{
    QStringEncoder encoder("windows-1251");
    return encoder.encode(text);
}

// The file's bytes; empty when it cannot be read.
inline QByteArray readBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

inline void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

} // namespace Files
