#pragma once

#include <QApplication>
#include <memory>

class Dialogs;
class ToolkitBeeper;

// The application object. A failed handler is caught where it runs
// (runHandler) and shown in the error box; the event dispatch catches
// whatever else escapes as a last resort, and the program goes on.
class Application : public QApplication {
    Q_OBJECT
public:
    Application(int& argc, char** argv);
    ~Application() override;

    bool notify(QObject* receiver, QEvent* event) override;

    // The launcher could not prepare the home folder and started the program
    // only to say why: shows that in the error box and returns true. A user
    // who started the program from the desktop's menu has no terminal to read.
    static bool reportLaunchFailure(Dialogs& dialogs);

private:
    static void keepNoSettings();

    // Where the last resort shows what escaped: Qt's own error box.
    std::unique_ptr<ToolkitBeeper> bell_;
    std::unique_ptr<Dialogs> lastResort_;
};
