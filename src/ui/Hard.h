#pragma once

#include "store/ErrorRecord.h"

#include <QDateTime>
#include <QDialog>
#include <optional>

class Dialogs;
class QComboBox;
class QLabel;
class QPushButton;
class QTreeWidget;

// "Трудные слова": the terms of the open dictionary that learners got wrong,
// from the dictionary's record of wrong tries, with a dictation over just
// those.
class THardForm : public QDialog {
    Q_OBJECT
public:
    explicit THardForm(Dialogs& dialogs, QWidget* parent = nullptr);

    // Reads the record at recordPath and shows the terms of `terms` it holds
    // wrong tries of, counting back from now for the period; returns the
    // terms shown when the user asked for a dictation over them.
    std::optional<QStringList> Execute(const QString& recordPath, const QStringList& terms,
                                       const QDateTime& now);

    // Shows the table for the chosen learner and period.
    void showWords();
    // Closes the window with the shown terms as the dictation's.
    void DrillButtonClick();

    QComboBox* LearnerBox;
    QComboBox* PeriodBox;
    QTreeWidget* HardTable;
    QLabel* EmptyLabel;
    QPushButton* DrillButton;
    QPushButton* CloseButton;

    static constexpr int recentDays = 30;

private:
    void placeOnce();

    Dialogs& dialogs_;
    ErrorRecord::Record record_;
    QStringList terms_;
    QDateTime now_;
    QStringList shown_;
    std::optional<QStringList> drill_;
    bool placed_ = false;
};
