#pragma once

#include <QObject>
#include <exception>
#include <functional>

class Dialogs;

// Runs an event handler; a failure in it abandons the rest of the handler and
// is shown in the error box of dialogs, those of the window whose handler it
// is (reportFailure), and the program goes on. Windows use it for every
// command slot and where Qt calls them directly (show, close, resize, mouse
// and key virtuals), so that no exception unwinds through Qt's own event
// dispatch, which does not support that; one that escapes anyway reaches the
// application's last resort, which reports it the same way.
void runHandler(Dialogs& dialogs, const std::function<void()>& handler);

// Connects a signal to a handler that runs through runHandler.
template <typename Sender, typename Signal>
void connectHandler(Sender* sender, Signal signal, QObject* context, Dialogs& dialogs,
                    std::function<void()> handler)
{
    QObject::connect(sender, signal, context,
                     [&dialogs, handler = std::move(handler)] { runHandler(dialogs, handler); });
}

// Shows a failure in the error box: a Failure's message, or the text of any
// other exception.
void reportFailure(Dialogs& dialogs, const std::exception& failure);
void reportFailure(Dialogs& dialogs, const QString& message);

// The title of the error box: the program file's name up to its first dot,
// capitalised ("orfelik" gives "Orfelik").
QString errorTitle();
QString errorTitleFor(const QString& programFile);
