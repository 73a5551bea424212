#include "ui/TypeAhead.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QWindow>

TypeAhead::TypeAhead()
{
    qApp->installEventFilter(this);
}

TypeAhead::~TypeAhead() = default;

void TypeAhead::handTo(QLineEdit* edit)
{
    // Keys typed while a word played wait in the window system's queue. Once
    // a modal box is up, Qt drops those meant for the main window unseen, so
    // they are taken now, while nothing blocks them.
    QCoreApplication::processEvents();
    edit_ = edit;
    handedOver_ = false;
}

bool TypeAhead::inTarget(QObject* object) const
{
    if (!edit_)
        return false;
    // Qt hands input to a window's QWindow first, then to its widgets.
    if (auto* window = qobject_cast<QWindow*>(object))
        return window == edit_->window()->windowHandle();
    auto* widget = qobject_cast<QWidget*>(object);
    return widget && widget->window() == edit_->window();
}

void TypeAhead::take(const QString& text)
{
    if (text == "\b") { // Backspace takes back the last letter typed ahead
        if (handedOver_ && edit_)
            edit_->backspace();
        else if (!typed_.isEmpty())
            typed_.removeLast();
        return;
    }
    for (const QChar letter : text) {
        if (!letter.isPrint())
            return; // Enter, Esc, Tab and the like
    }
    typed_ << text;
    if (handedOver_)
        flush();
}

void TypeAhead::flush()
{
    handedOver_ = true;
    if (!edit_)
        return;
    // One key at a time, as typed, so the field's limits apply to each.
    for (const QString& key : std::as_const(typed_))
        edit_->insert(key);
    typed_.clear();
}

bool TypeAhead::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::ShortcutOverride:
        // Qt asks this for every key press, also one for a window that a
        // modal window blocks and that Qt then drops: this is where such
        // keys are seen.
        if (!inTarget(watched)) {
            take(static_cast<QKeyEvent*>(event)->text());
            event->accept(); // no shortcut acts on it
            return true;
        }
        break;
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
        if (inTarget(watched)) {
            if (!handedOver_)
                flush();
            break;
        }
        return true;
    case QEvent::KeyRelease:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
        if (!inTarget(watched))
            return true;
        break;
    case QEvent::WindowActivate:
        if (edit_ && watched == edit_->window() && !handedOver_)
            flush();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
