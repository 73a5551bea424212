#pragma once

#include <QDialog>

class Dialogs;
class QHeaderView;
class QListView;
class QPushButton;
class QStringListModel;

// The results window: the results log under a header of its columns, with a
// button that clears it.
class TTopForm : public QDialog {
    Q_OBJECT
public:
    explicit TTopForm(Dialogs& dialogs, QWidget* parent = nullptr);

    // Loads "Top.top" from the working folder (FormShow), then shows the
    // window modally.
    void Execute();

    // Empties the list and the log.
    void ClearButtonClick();

    QHeaderView* HeaderControl;
    QListView* ListTop;
    QStringListModel* Rows;
    QPushButton* Button;
    QPushButton* ClearButton;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void fitFrame();
    bool framed_ = false;
    void FormShow();
    // Grows the columns, the buttons and the window for a large system font.
    void fitTexts();
    // Sizes the header's sections to the fields of the rows.
    void fitColumns();
    int headerHeight() const;

    Dialogs& dialogs_;
};
