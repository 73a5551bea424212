#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>

class QLineEdit;
class QWidget;

// Keys typed before the window that takes them is up: a learner types as soon
// as the word is heard, while it still plays. While a TypeAhead lives it holds
// back every key and click meant for the program's other windows, so none of
// them acts (no shortcut, no command), and keeps the typed text. Once the
// input box is up and has the keyboard, the text goes into its edit field, in
// order and before what is typed there; Backspace takes back a letter. Enter,
// Esc and the other keys that are no text are dropped: an answer is never sent
// unseen.
class TypeAhead : public QObject {
    Q_OBJECT
public:
    TypeAhead();
    ~TypeAhead() override;

    // The text typed so far and not yet handed on.
    QString text() const { return typed_.join(QString()); }

    // Takes the keys still on their way, then hands the text to edit, a field
    // of a window not yet shown, once that window is active or takes a key or
    // a click; what is typed ahead after that goes there at once. Keys typed
    // while the window comes up, before it has the keyboard, are lost.
    void handTo(QLineEdit* edit);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool inTarget(QObject* object) const;
    void take(const QString& text);
    void flush();

    QStringList typed_;
    QPointer<QLineEdit> edit_;
    bool handedOver_ = false;
};
