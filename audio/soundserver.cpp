// libpulse is loaded at run time like SDL, and only where SDL plays through PulseAudio: a system
// without it still plays, with its devices known by their shown names alone.
#include "audio/soundserver.h"

#include "audio/runtimelibrary.h"

#include <chrono>

#if __has_include(<pulse/pulseaudio.h>)
#include <pulse/pulseaudio.h>

namespace {
#define PULSE_FUNCTIONS(F)                                                                         \
    F(pa_mainloop_new)                                                                             \
    F(pa_mainloop_free)                                                                            \
    F(pa_mainloop_get_api)                                                                         \
    F(pa_mainloop_prepare)                                                                         \
    F(pa_mainloop_poll)                                                                            \
    F(pa_mainloop_dispatch)                                                                        \
    F(pa_context_new)                                                                              \
    F(pa_context_unref)                                                                            \
    F(pa_context_connect)                                                                          \
    F(pa_context_disconnect)                                                                       \
    F(pa_context_get_state)                                                                        \
    F(pa_context_get_sink_info_list)                                                               \
    F(pa_context_get_server_info)                                                                  \
    F(pa_operation_unref)

struct PulseApi {
#define PULSE_POINTER(name) decltype(&::name) name = nullptr;
    PULSE_FUNCTIONS(PULSE_POINTER)
#undef PULSE_POINTER
};
PulseApi api; // filled once and never changed again

// Never destroyed, as SDL's loader: a thread may still be asking while the program ends.
const PulseApi* pulse() {
    static auto* library =
        new RuntimeLibrary(QStringLiteral("pulse"), 0, "libpulse", [](QLibrary& loaded) {
#define PULSE_RESOLVE(name) &&RUNTIME_RESOLVE(api, loaded, name)
            return true PULSE_FUNCTIONS(PULSE_RESOLVE);
#undef PULSE_RESOLVE
        });
    return library->load() ? &api : nullptr;
}

struct Asked {
    ServerSinks answer;
    int pending = 2; // the device list and the server's facts
};

void sinkListed(pa_context*, const pa_sink_info* sink, int eol, void* user) {
    auto* asked = static_cast<Asked*>(user);
    if (eol) {
        --asked->pending;
        return;
    }
    if (sink && sink->name)
        asked->answer.sinks.push_back(
            {QString::fromUtf8(sink->name),
             QString::fromUtf8(sink->description ? sink->description : sink->name)});
}

void serverTold(pa_context*, const pa_server_info* info, void* user) {
    auto* asked = static_cast<Asked*>(user);
    if (info && info->default_sink_name)
        asked->answer.defaultSink = QString::fromUtf8(info->default_sink_name);
    --asked->pending;
}
} // namespace

std::optional<ServerSinks> askSoundServer(int waitMs) {
    const PulseApi* pa = pulse();
    if (!pa) return std::nullopt;
    pa_mainloop* loop = pa->pa_mainloop_new();
    if (!loop) return std::nullopt;
    pa_context* context = pa->pa_context_new(pa->pa_mainloop_get_api(loop), "Hufklang");
    Asked asked;
    bool asking = false, failed = !context;
    // The server named by PULSE_SERVER or the session's, never one started for the question.
    if (context && pa->pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        failed = true;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    while (!failed && asked.pending > 0) {
        const auto left = std::chrono::duration_cast<std::chrono::microseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        if (pa->pa_mainloop_prepare(loop, int(left.count())) < 0 ||
            pa->pa_mainloop_poll(loop) < 0 || pa->pa_mainloop_dispatch(loop) < 0)
            failed = true;
        const pa_context_state_t state = pa->pa_context_get_state(context);
        if (state == PA_CONTEXT_FAILED || state == PA_CONTEXT_TERMINATED) failed = true;
        if (state == PA_CONTEXT_READY && !asking) {
            asking = true;
            pa_operation* list = pa->pa_context_get_sink_info_list(context, &sinkListed, &asked);
            pa_operation* facts = pa->pa_context_get_server_info(context, &serverTold, &asked);
            for (pa_operation* operation : {list, facts})
                if (operation)
                    pa->pa_operation_unref(operation);
                else
                    failed = true;
        }
    }
    if (context) {
        pa->pa_context_disconnect(context);
        pa->pa_context_unref(context);
    }
    pa->pa_mainloop_free(loop);
    if (failed || asked.pending > 0) return std::nullopt;
    return asked.answer;
}
#else
std::optional<ServerSinks> askSoundServer(int) {
    return std::nullopt;
}
#endif
