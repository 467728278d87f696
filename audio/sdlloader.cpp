// Loads SDL by the major version of the headers the program was built with and resolves the
// functions it calls, once, on whichever thread asks first.
#include "audio/sdlloader.h"

#include "platform/log.h"

#include <QElapsedTimer>
#include <QLibrary>

#include <mutex>

namespace {
struct Loader {
    std::once_flag once;
    SdlApi table; // filled once and never changed again, so readers need no lock
    const SdlApi* ready = nullptr;
    QString why;
};

Loader& loader() {
    static Loader instance;
    return instance;
}

// libSDL2-2.0.so.0 here, SDL2.dll on Windows.
QLibrary& library() {
#ifdef Q_OS_WIN
    static QLibrary sdl2(QStringLiteral("SDL2"));
#else
    static QLibrary sdl2(QStringLiteral("SDL2-2.0"), 0);
#endif
    return sdl2;
}

void load(Loader& l) {
    QElapsedTimer clock;
    clock.start();
    QLibrary& sdl2 = library();
    // Every symbol bound now, on the loading thread, not at a first call in the audio callback.
    sdl2.setLoadHints(QLibrary::ResolveAllSymbolsHint);
    if (!sdl2.load()) {
        l.why = sdl2.errorString();
        qCWarning(lcAudio).noquote() << "SDL kann nicht geladen werden:" << l.why;
        return;
    }
#define SDL_RESOLVE(name)                                                                          \
    l.table.name = reinterpret_cast<decltype(l.table.name)>(sdl2.resolve(#name));                  \
    if (!l.table.name) {                                                                           \
        l.why = sdl2.errorString();                                                                \
        qCWarning(lcAudio).noquote() << "SDL kann nicht geladen werden:" << l.why;                 \
        return;                                                                                    \
    }
    SDL_FUNCTIONS(SDL_RESOLVE)
#undef SDL_RESOLVE
    l.ready = &l.table;
    qCInfo(lcAudio) << "SDL geladen in" << clock.elapsed() << "ms";
}
} // namespace

const SdlApi* sdl() {
    Loader& l = loader();
    std::call_once(l.once, [&l] { load(l); });
    return l.ready;
}

QString sdlError() {
    if (const SdlApi* api = sdl()) return QString::fromUtf8(api->SDL_GetError());
    return QString::fromUtf8("die Audiobibliothek SDL fehlt (%1)").arg(loader().why);
}
