#include "store/Folders.h"

#include "store/Error.h"

#include <QDir>
#include <QFile>
#include <cerrno>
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
