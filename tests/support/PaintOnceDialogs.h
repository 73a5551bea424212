/*
 * Answers every dialog call without a user, so timed work never waits for input. Message and input
 * boxes return at once, while a modal window is really shown and the event loop is turned by hand
 * until its item view has painted. The timing helper is independent of the dialogs and wraps
 * whatever work it is given.
 */
#pragma once

#include "ui/Dialogs.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QEvent>
#include <cstdio>
#include <optional>

// Dialogs for the benchmarks: each window is shown until the first paint of
// its view named `view`, then closed; every box takes its default.
class PaintOnceDialogs : public Dialogs {
public:
    explicit PaintOnceDialogs(const char* view) : view_(view) {}

    QString inputBox(const QString&, const QString&, const QString& value) override
    {
        return value;
    }
    QString inputBoxTypedAhead(const QString&, const QString&, const QString& value,
                               TypeAhead&) override
    {
        return value;
    }
    void warning(const QString&) override {}
    bool confirm(const QString&) override { return false; }
    void error(const QString&, const QString& text) override
    {
        std::fprintf(stderr, "error: %s\n", qPrintable(text));
    }
    std::optional<QString> openDictionary(const QString&) override { return std::nullopt; }
    // Gives up at once without ever calling the condition.
    bool waitFor(const QString&, const std::function<bool()>&) override { return false; }
    void runModal(QDialog& window) override
    {
        // The window must already own an item view with this object name, since the result is
        // dereferenced unchecked. Item views paint on their viewport, so the filter goes there.
        QWidget* viewport = window.findChild<QAbstractItemView*>(view_)->viewport();
        PaintWatch watch;
        viewport->installEventFilter(&watch);
        window.show();
        // The flag is set before the view draws, but it is tested only after processEvents
        // returns, when that drawing is done.
        while (!watch.painted)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        viewport->removeEventFilter(&watch);
        window.close();
    }

private:
    struct PaintWatch : QObject {
        bool painted = false;
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Paint)
                painted = true;
            return false;
        }
    };
    // Only the pointer is kept, so the string must outlive this object.
    const char* view_;
};

// The time work takes, in milliseconds.
template <typename F> double timeMs(F&& work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    // Dividing as a double keeps fractions: 2,500,000 ns gives 2.5.
    return timer.nsecsElapsed() / 1e6;
}
