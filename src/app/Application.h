#pragma once

#include <QApplication>

class Dialogs;

// The application object. A failed handler is caught where it runs
// (runHandler) and shown in the error box; the event dispatch catches
// whatever else escapes as a last resort, shows it in lastResort's error box,
// and the program goes on.
class Application : public QApplication {
    Q_OBJECT
public:
    // lastResort must outlive the application.
    Application(int& argc, char** argv, Dialogs& lastResort);
    ~Application() override;

    bool notify(QObject* receiver, QEvent* event) override;

    // The launcher could not prepare the home folder and started the program
    // only to say why: shows that in the error box and returns true. A user
    // who started the program from the desktop's menu has no terminal to read.
    static bool reportLaunchFailure(Dialogs& dialogs);

private:
    static void keepNoSettings();

    Dialogs& lastResort_;
};
