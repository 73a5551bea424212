#include "app/Application.h"

#include "app/KeyRepeat.h"
#include "ui/Handler.h"
#include "ui/Style.h"

#include <QSettings>

Application::Application(int& argc, char** argv, Dialogs& lastResort)
    : QApplication(argc, argv), lastResort_(lastResort)
{
    Q_INIT_RESOURCE(assets);
    keepNoSettings();
    setStyle(new ProgramStyle);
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

bool Application::notify(QObject* receiver, QEvent* event)
{
    // Handlers catch their own failures; this is the last resort for anything
    // that still gets here, such as a failure in Qt's own code called by ours.
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& failure) {
        qWarning("A failure escaped its handler: %s", failure.what());
        reportFailure(lastResort_, failure);
    }
    return true;
}

bool Application::reportLaunchFailure(Dialogs& dialogs)
{
    const QString failure = qEnvironmentVariable("ORFELIK_LAUNCH_FAILURE");
    if (failure.isEmpty())
        return false;
    reportFailure(dialogs, failure);
    return true;
}
