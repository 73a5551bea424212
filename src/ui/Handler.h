#pragma once

#include <QObject>
#include <functional>

// Runs an event handler inside the application's event dispatch, so that a
// failure in it is reported there like any other. Returns whether the handler
// ran to its end. Windows use it where Qt calls them directly (show, close,
// resize, mouse and key virtuals) and for every command slot.
bool runHandler(const std::function<void()>& handler);

// Connects a signal to a handler that runs through runHandler.
template <typename Sender, typename Signal>
void connectHandler(Sender* sender, Signal signal, QObject* context, std::function<void()> handler)
{
    QObject::connect(sender, signal, context,
                     [handler = std::move(handler)] { runHandler(handler); });
}
