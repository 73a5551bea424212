#include "app/Application.h"

#include "store/Error.h"
#include "ui/Dialogs.h"

#include <QFileInfo>
#include <QIcon>
#include <QSettings>

Application::Application(int& argc, char** argv)
    : QApplication(argc, argv), qtDialogs_(std::make_unique<QtDialogs>())
{
    Q_INIT_RESOURCE(assets);
    keepNoSettings();
    dialogs_ = qtDialogs_.get();
    setWindowIcon(QIcon(":/orfelik.svg"));
    // Lets Wayland desktops match the window to the installed desktop entry.
    setDesktopFileName("org.example.Orfelik");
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
    try {
        return QApplication::notify(receiver, event);
    } catch (const Error& error) {
        reportError(error.message());
    } catch (const std::exception& error) {
        reportError(QString::fromLocal8Bit(error.what()));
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

void Application::reportError(const QString& message)
{
    // The full stop is always added, also after a message that ends in one.
    dialogs_->error(title(), message + '.');
}
