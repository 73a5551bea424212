#include "ui/Handler.h"

#include "store/Failure.h"
#include "ui/Dialogs.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <new>

void runHandler(Dialogs& dialogs, const std::function<void()>& handler)
{
    try {
        handler();
    } catch (const std::exception& failure) {
        reportFailure(dialogs, failure);
    }
}

void reportFailure(Dialogs& dialogs, const std::exception& failure)
{
    if (const auto* error = dynamic_cast<const Failure*>(&failure))
        reportFailure(dialogs, error->message());
    else if (dynamic_cast<const std::bad_alloc*>(&failure))
        // The readers refuse files too large for memory; should anything else
        // run out, the user reads the platform's words, not the library's.
        reportFailure(dialogs, "Out of memory");
    else
        reportFailure(dialogs, QString::fromLocal8Bit(failure.what()));
}

void reportFailure(Dialogs& dialogs, const QString& message)
{
    // The full stop is always added, also after a message that ends in one.
    dialogs.error(errorTitle(), message + '.');
}

QString errorTitle()
{
    return errorTitleFor(QCoreApplication::applicationFilePath());
}

QString errorTitleFor(const QString& programFile)
{
    QString name = QFileInfo(programFile).fileName();
    name = name.left(name.indexOf('.')).toLower();
    if (!name.isEmpty())
        name[0] = name[0].toUpper();
    return name;
}
