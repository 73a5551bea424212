#pragma once

#include <QObject>
#include <functional>

// Runs an event handler; a failure in it abandons the rest of the handler and
// is shown in the error box (Application::reportFailure), and the program goes
// on. No exception ever unwinds through Qt's own event dispatch, which does not
// support that. Windows use it where Qt calls them directly (show, close,
// resize, mouse and key virtuals) and for every command slot.
void runHandler(const std::function<void()>& handler);

// Connects a signal to a handler that runs through runHandler.
template <typename Sender, typename Signal>
void connectHandler(Sender* sender, Signal signal, QObject* context, std::function<void()> handler)
{
    QObject::connect(sender, signal, context,
                     [handler = std::move(handler)] { runHandler(handler); });
}
