#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

// The reminder window: shows the correct spelling of a word during a test.
class TFormError : public QDialog {
    Q_OBJECT
public:
    explicit TFormError(QWidget* parent = nullptr);

    // Shows term modally, the window's width fitted to it.
    void Remind(const QString& term);

    QLabel* LabelError;
    QPushButton* ButtonError;
};

extern TFormError* FormError;
