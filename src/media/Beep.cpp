#include "media/Beep.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <canberra.h>

namespace {

// Runs on canberra's own thread once the sound has ended or failed to start;
// the fallback is the beeper's, handed over as the sound's user data.
void finished(ca_context*, uint32_t, int error, void* fallback)
{
    if (error == CA_SUCCESS || error == CA_ERROR_CANCELED || error == CA_ERROR_DESTROYED)
        return;
    if (auto* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, reinterpret_cast<void (*)()>(fallback),
                                  Qt::QueuedConnection);
}

} // namespace

CanberraBeeper::CanberraBeeper(void (*fallback)()) : fallback_(fallback)
{
    if (ca_context_create(&context_) != CA_SUCCESS) {
        context_ = nullptr;
        return;
    }
    ca_context_change_props(context_, CA_PROP_APPLICATION_NAME, "Орфелик", nullptr);
}

CanberraBeeper::~CanberraBeeper()
{
    if (context_)
        ca_context_destroy(context_);
}

void CanberraBeeper::beep()
{
    if (!context_) {
        fallback_();
        return;
    }
    ca_proplist* props = nullptr;
    if (ca_proplist_create(&props) != CA_SUCCESS) {
        fallback_();
        return;
    }
    ca_proplist_sets(props, CA_PROP_EVENT_ID, "dialog-error");
    ca_proplist_sets(props, CA_PROP_EVENT_DESCRIPTION, "Ошибка");
    const int started =
        ca_context_play_full(context_, 0, props, finished, reinterpret_cast<void*>(fallback_));
    ca_proplist_destroy(props);
    // A sound that cannot start is refused here; one the theme lacks or the
    // server drops fails later, in the callback.
    if (started != CA_SUCCESS)
        fallback_();
}
