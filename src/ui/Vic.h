#pragma once

#include "store/ErrorRecord.h"

#include <QDateTime>
#include <QDialog>
#include <functional>

class Clock;
class Dialogs;
class QLabel;
class QPushButton;

// The result dialog: asks the learner's name and puts the test's row at the
// top of the results log.
class TVicForm : public QDialog {
    Q_OBJECT
public:
    // clock tells the date of the row and the time of the record's lines.
    TVicForm(Dialogs& dialogs, const Clock& clock, QWidget* parent = nullptr);

    // Set by the test before Execute.
    int WordCount = 0;
    int ErrorsTotal = 0;
    QString DictFile;
    // Restores the main window's term list; runs when the dialog closes.
    std::function<void()> RestoreTerms;
    // Every wrong try of the test, for the dictionary's record of them.
    QList<ErrorRecord::WrongTry> WrongTries;

    // Prepares the row (FormShow), then shows the dialog modally.
    void Execute();

    QLabel* Label1;
    QPushButton* Button1;

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void unfixFrame();
    void fitFrame();
    void FormShow();
    void FormClose();
    void fitTexts();

    Dialogs& dialogs_;
    const Clock& clock_;
    QSize held_; // the client size that holds the texts, before the frame is counted
};
