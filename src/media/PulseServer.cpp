#include "media/PulseServer.h"

#include <pulse/context.h>
#include <pulse/introspect.h>
#include <pulse/mainloop.h>

#include <algorithm>
#include <cstring>

namespace {

struct Answer {
    bool done = false;
    PulseServer server = PulseServer::None;
};

void onServerInfo(pa_context*, const pa_server_info* info, void* user)
{
    auto* answer = static_cast<Answer*>(user);
    answer->done = true;
    if (!info || !info->default_sink_name || !info->default_source_name)
        answer->server = PulseServer::Incomplete;
    else if (std::strcmp(info->default_sink_name, "auto_null") == 0)
        answer->server = PulseServer::DummyOutput;
    else
        answer->server = PulseServer::Complete;
}

} // namespace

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
