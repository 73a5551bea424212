#pragma once

#include <QApplication>
#include <exception>

class Dialogs;

// The application object. A failed handler is caught where it runs
// (runHandler) and shown here, in the error box; the event dispatch catches
// whatever else escapes as a last resort, and the program goes on.
class Application : public QApplication {
    Q_OBJECT
public:
    Application(int& argc, char** argv);
    ~Application() override;

    bool notify(QObject* receiver, QEvent* event) override;

    // The title of the error box: the program file's name up to its first dot,
    // capitalised ("orfelik" gives "Orfelik").
    static QString title();
    static QString titleFor(const QString& programFile);

    // The launcher could not prepare the home folder and started the program
    // only to say why: shows that in the error box and returns true. A user
    // who started the program from the desktop's menu has no terminal to read.
    bool reportLaunchFailure();

    // Shows a failure in the error box: a Failure's message, or the text of
    // any other exception.
    static void reportFailure(const std::exception& failure);
    static void reportFailure(const QString& message);

    // Where errors are shown; the Qt dialogs unless a test scripts them.
    Dialogs& dialogs();
    void setDialogs(Dialogs* dialogs);

    static Application* instance();

private:
    static void keepNoSettings();

    Dialogs* dialogs_ = nullptr;
    std::unique_ptr<Dialogs> qtDialogs_;
};
