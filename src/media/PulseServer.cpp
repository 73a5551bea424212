#include "media/PulseServer.h"

#include <pulse/context.h>
#include <pulse/introspect.h>
#include <pulse/mainloop.h>
#include <pulse/operation.h>

#include <dlfcn.h>

#include <algorithm>
#include <cstring>

namespace {

struct Answer {
    bool done = false;
    PulseServer server = PulseServer::None;
};

bool named(const char* name)
{
    return name && *name;
}

void onServerInfo(pa_context*, const pa_server_info* info, void* user)
{
    auto* answer = static_cast<Answer*>(user);
    answer->done = true;
    if (!info || !named(info->default_sink_name) || !named(info->default_source_name))
        answer->server = PulseServer::Incomplete;
    else if (std::strcmp(info->default_sink_name, "auto_null") == 0)
        answer->server = PulseServer::DummyOutput;
    else
        answer->server = PulseServer::Complete;
}

// The caller's callback, for the call that stands in for libpulse's. It
// lives as long as the operation: an operation cancelled (its context
// disconnected before the answer came) never calls back, only its state
// changes.
struct ServerInfoCall {
    pa_server_info_cb_t callback;
    void* user;
};

void forgetWhenOver(pa_operation* operation, void* user)
{
    if (pa_operation_get_state(operation) != PA_OPERATION_RUNNING)
        delete static_cast<ServerInfoCall*>(user);
}

void withNamesFilledIn(pa_context* context, const pa_server_info* info, void* user)
{
    const ServerInfoCall call = *static_cast<ServerInfoCall*>(user);
    if (!info) {
        call.callback(context, info, call.user);
        return;
    }
    pa_server_info filled = *info;
    if (!filled.default_sink_name)
        filled.default_sink_name = "";
    if (!filled.default_source_name)
        filled.default_source_name = "";
    call.callback(context, &filled, call.user);
}

} // namespace

// SDL 2.26's PulseAudio back end copies the server's default output and
// input names without looking: on a server left without an output (its last
// sink unloaded, the headphones pulled out of a machine without speakers) its
// hot-plug thread crashes at the next change of a device. The program defines
// libpulse's call itself, so that the dynamic linker binds SDL's calls to this
// one (the program is looked in before the libraries), which asks libpulse and
// hands every caller an empty name where the server has none.
extern "C" pa_operation* pa_context_get_server_info(pa_context* context,
                                                    pa_server_info_cb_t callback, void* user)
{
    using Call = pa_operation* (*)(pa_context*, pa_server_info_cb_t, void*);
    static const auto libpulse =
        reinterpret_cast<Call>(dlsym(RTLD_NEXT, "pa_context_get_server_info"));
    if (!callback)
        return libpulse(context, callback, user);
    auto* call = new ServerInfoCall{callback, user};
    pa_operation* operation = libpulse(context, withNamesFilledIn, call);
    if (!operation) {
        delete call;
        return nullptr;
    }
    pa_operation_set_state_callback(operation, forgetWhenOver, call);
    return operation;
}

PulseServer askPulseServer(std::chrono::milliseconds timeout)
{
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + timeout;
    pa_mainloop* loop = pa_mainloop_new();
    if (!loop)
        return PulseServer::None;
    pa_context* context = pa_context_new(pa_mainloop_get_api(loop), "orfelik");
    Answer answer;
    if (context && pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0) {
        bool asked = false;
        while (!answer.done && Clock::now() < deadline) {
            const pa_context_state_t state = pa_context_get_state(context);
            if (!PA_CONTEXT_IS_GOOD(state))
                break;
            if (state == PA_CONTEXT_READY && !asked) {
                if (pa_operation* op = pa_context_get_server_info(context, onServerInfo, &answer))
                    pa_operation_unref(op);
                else
                    break;
                asked = true;
            }
            const auto left =
                std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now());
            if (pa_mainloop_prepare(loop, int(std::max<long long>(left.count(), 0))) < 0 ||
                pa_mainloop_poll(loop) < 0 || pa_mainloop_dispatch(loop) < 0)
                break;
        }
        pa_context_disconnect(context);
    }
    if (context)
        pa_context_unref(context);
    pa_mainloop_free(loop);
    return answer.done ? answer.server : PulseServer::None;
}
