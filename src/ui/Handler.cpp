#include "ui/Handler.h"

#include <QCoreApplication>
#include <QEvent>

namespace {

class HandlerEvent : public QEvent {
public:
    explicit HandlerEvent(const std::function<void()>& handler) : QEvent(type()), handler_(handler)
    {
    }

    static QEvent::Type type()
    {
        static const auto registered = static_cast<QEvent::Type>(QEvent::registerEventType());
        return registered;
    }

    void run()
    {
        handler_();
        completed = true;
    }

    bool completed = false;

private:
    const std::function<void()>& handler_;
};

// Receives HandlerEvents; one lives under the application object.
class HandlerTarget : public QObject {
public:
    using QObject::QObject;
    bool event(QEvent* event) override
    {
        if (event->type() != HandlerEvent::type())
            return QObject::event(event);
        static_cast<HandlerEvent*>(event)->run();
        return true;
    }
};

const QString targetName = QStringLiteral("orfelik-handler-target");

} // namespace

bool runHandler(const std::function<void()>& handler)
{
    auto* app = QCoreApplication::instance();
    QObject* target = app->findChild<QObject*>(targetName, Qt::FindDirectChildrenOnly);
    if (!target) {
        target = new HandlerTarget(app);
        target->setObjectName(targetName);
    }
    HandlerEvent event(handler);
    QCoreApplication::sendEvent(target, &event);
    return event.completed;
}
