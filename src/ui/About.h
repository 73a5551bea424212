#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

// The program's name, version and credits. Not modal: each showing is a new
// window, and the main window stays usable meanwhile.
class TAboutBox : public QDialog {
    Q_OBJECT
public:
    explicit TAboutBox(QWidget* parent = nullptr);

    QLabel* ProgramIcon;
    QLabel* ProductName;
    QLabel* Version;
    QLabel* Comments;
    QPushButton* OKButton;

private:
    void fitTexts();

protected:
    void showEvent(QShowEvent* event) override;
};
