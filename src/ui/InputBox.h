#pragma once

#include <QDialog>

class Beeper;
class QLabel;
class QLineEdit;

// The prompt window: a caption, a prompt line and an edit field of at most 255
// characters that starts with the default, fully selected. Only one line of
// text that the dictionary files can store (Windows-1251, no CR, LF or NUL)
// can be typed or pasted; a line pasted with its line break loses the break.
// Anything else is refused with the refusal beep and a word on why.
class InputBox : public QDialog {
    Q_OBJECT
public:
    InputBox(const QString& caption, const QString& prompt, const QString& value, Beeper& refusal,
             QWidget* parent = nullptr);

    // The edited text after OK, the default after Cancel or the close box.
    QString answer() const;

    QLineEdit* edit() const { return edit_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refuse(const QString& why);

    QString default_;
    Beeper& refusal_;
    QLineEdit* edit_;
};
