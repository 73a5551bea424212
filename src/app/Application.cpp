#include "app/Application.h"

#include "app/KeyRepeat.h"
#include "store/Failure.h"
#include "ui/Dialogs.h"

#include <QFileInfo>
#include <QSettings>
#include <new>

Application::Application(int& argc, char** argv)
    : QApplication(argc, argv), qtDialogs_(std::make_unique<QtDialogs>())
{
    Q_INIT_RESOURCE(assets);
    keepNoSettings();
    dialogs_ = qtDialogs_.get();
    // Lets Wayland desktops match the window to the installed desktop entry.
    setDesktopFileName("org.example.orfelik");
    makeKeyRepeatsDetectable();
}

Application::~Application() = default;

void Application::keepNoSettings()
{
    // The program has no configuration, but Qt's open dialog reads its history
    // and last folder from the user's QtProject.conf and writes them back each
    // time one closes. Settings go to a folder that cannot exist (a path under
    // a device file), so there is nothing to read and every write fails.
    for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat}) {
        for (const QSettings::Scope scope : {QSettings::UserScope, QSettings::SystemScope})
            QSettings::setPath(format, scope, "/dev/null");
    }
}

Application* Application::instance()
{
    return qobject_cast<Application*>(QCoreApplication::instance());
}

bool Application::notify(QObject* receiver, QEvent* event)
{
    // Handlers catch their own failures; this is the last resort for anything
    // that still gets here, such as a failure in Qt's own code called by ours.
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& failure) {
        reportFailure(failure);
    }
    return true;
}

QString Application::title()
{
    return titleFor(QCoreApplication::applicationFilePath());
}

QString Application::titleFor(const QString& programFile)
{
    QString name = QFileInfo(programFile).fileName();
    name = name.left(name.indexOf('.')).toLower();
    if (!name.isEmpty())
        name[0] = name[0].toUpper();
    return name;
}

Dialogs& Application::dialogs()
{
    return *dialogs_;
}

void Application::setDialogs(Dialogs* dialogs)
{
    dialogs_ = dialogs ? dialogs : qtDialogs_.get();
}

bool Application::reportLaunchFailure()
{
    const QString failure = qEnvironmentVariable("ORFELIK_LAUNCH_FAILURE");
    if (failure.isEmpty())
        return false;
    reportFailure(failure);
    return true;
}

void Application::reportFailure(const std::exception& failure)
{
    if (const auto* error = dynamic_cast<const Failure*>(&failure))
        reportFailure(error->message());
    else if (dynamic_cast<const std::bad_alloc*>(&failure))
        // The readers refuse files too large for memory; should anything else
        // run out, the user reads the platform's words, not the library's.
        reportFailure("Out of memory");
    else
        reportFailure(QString::fromLocal8Bit(failure.what()));
}

void Application::reportFailure(const QString& message)
{
    // The full stop is always added, also after a message that ends in one.
    instance()->dialogs().error(title(), message + '.');
}
