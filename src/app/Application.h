#pragma once

#include <QApplication>

class Dialogs;

// The application object. Its event dispatch is the one place where a failed
// handler is caught: the error is shown in an error box and the program goes on.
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

    // Where errors are shown; the Qt dialogs unless a test scripts them.
    Dialogs& dialogs();
    void setDialogs(Dialogs* dialogs);

    static Application* instance();

private:
    static void keepNoSettings();
    void reportError(const QString& message);

    Dialogs* dialogs_ = nullptr;
    std::unique_ptr<Dialogs> qtDialogs_;
};
