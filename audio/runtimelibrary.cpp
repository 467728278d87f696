// Loading a library at run time, once, on whichever thread asks first.
#include "audio/runtimelibrary.h"

#include "platform/log.h"

#include <QElapsedTimer>

#include <atomic>
#include <chrono>

namespace {
std::atomic<int> loading = 0;
std::atomic<int64_t> lastEndedMs = 0; // on the steady clock

int64_t steadyMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}
} // namespace

bool RuntimeLibrary::loaderBusyWithin(int afterMs) {
    return loading > 0 || steadyMs() - lastEndedMs < afterMs;
}

RuntimeLibrary::RuntimeLibrary(const QString& file, int version, const char* shown, Resolve resolve)
    : library(file, version), shown(shown), resolve(std::move(resolve)) {
    library.setLoadHints(QLibrary::ResolveAllSymbolsHint);
}

bool RuntimeLibrary::load() {
    std::call_once(once, [this] {
        QElapsedTimer clock;
        clock.start();
        // QLibrary never unloads on destruction: the functions stay valid for the program's life.
        ++loading;
        loaded = library.load() && resolve(library);
        lastEndedMs = steadyMs();
        --loading;
        if (!loaded) {
            reason = library.errorString();
            qCWarning(lcAudio).noquote() << shown << "kann nicht geladen werden:" << reason;
            return;
        }
        qCInfo(lcAudio).noquote() << shown << "geladen in" << clock.elapsed() << "ms";
    });
    return loaded;
}
