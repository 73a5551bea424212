#include "store/Folders.h"

#include "store/Error.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <climits>
#include <unistd.h>

QString IoErrorText(int errnoValue)
{
    switch (errnoValue) {
    case ENOENT:
        return "File not found";
    case ENOTDIR:
    case ENAMETOOLONG:
        return "Invalid filename";
    case EMFILE:
    case ENFILE:
        return "Too many open files";
    case EACCES:
    case EPERM:
        return "File access denied";
    case ENOSPC:
        return "Disk full";
    default:
        return QString("I/O error %1").arg(errnoValue);
    }
}

void EnterFolder(const QString& path)
{
    if (::chdir(QFile::encodeName(path).constData()) != 0)
        throw Error(IoErrorText(errno));
}

QString CurrentFolder()
{
    return QDir::currentPath();
}

bool IsPlainFileName(const QString& name)
{
    return !name.isEmpty() && name != "." && name != ".." && !name.contains('/') &&
           !name.contains(QChar(0));
}

bool FitsNameLimit(const QString& folder, const QString& name)
{
    errno = 0;
    const long limit = ::pathconf(QFile::encodeName(folder).constData(), _PC_NAME_MAX);
    if (limit < 0 && errno == 0)
        return true; // the file system sets no limit
    // A folder that cannot be asked is held to the usual limit.
    return QFile::encodeName(name).size() <= (limit > 0 ? limit : NAME_MAX);
}

bool MakeDictionaryFolder(const QString& name)
{
    return IsPlainFileName(name) && QDir::current().mkdir(name);
}

void DeleteSoundFile(const QString& term)
{
    const QString name = FindFile(term + ".wav");
    if (!name.isEmpty())
        QFile::remove(name);
}

QString FindFile(const QString& name)
{
    if (!IsPlainFileName(name))
        return {};
    const QDir folder = QDir::current();
    if (QFileInfo::exists(name) || QFileInfo(name).isSymLink())
        return name;
    // Sounds are asked for as "term.Wav" and saved as "term.wav": try the
    // extension in small letters before reading the whole folder.
    if (const qsizetype dot = name.lastIndexOf(u'.'); dot >= 0) {
        const QString lowered = name.left(dot) + name.mid(dot).toLower();
        if (lowered != name && (QFileInfo::exists(lowered) || QFileInfo(lowered).isSymLink()))
            return lowered;
    }
    const QStringList entries =
        folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return entry;
    }
    return {};
}
