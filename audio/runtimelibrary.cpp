// Loading a library at run time, once, on whichever thread asks first.
#include "audio/runtimelibrary.h"

#include "platform/log.h"

#include <QElapsedTimer>

RuntimeLibrary::RuntimeLibrary(const QString& file, int version, const char* shown, Resolve resolve)
    : library(file, version), shown(shown), resolve(std::move(resolve)) {
    library.setLoadHints(QLibrary::ResolveAllSymbolsHint);
}

bool RuntimeLibrary::load() {
    std::call_once(once, [this] {
        QElapsedTimer clock;
        clock.start();
        // QLibrary never unloads on destruction: the functions stay valid for the program's life.
        loaded = library.load() && resolve(library);
        if (!loaded) {
            reason = library.errorString();
            qCWarning(lcAudio).noquote() << shown << "kann nicht geladen werden:" << reason;
            return;
        }
        qCInfo(lcAudio).noquote() << shown << "geladen in" << clock.elapsed() << "ms";
    });
    return loaded;
}
