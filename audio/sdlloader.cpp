// Loads SDL by the major version of the headers the program was built with and resolves the
// functions it calls, once, on whichever thread asks first.
#include "audio/sdlloader.h"

#include "audio/runtimelibrary.h"

namespace {
SdlApi table; // filled once and never changed again, so readers need no lock

// libSDL2-2.0.so.0 here, SDL2.dll on Windows. Never destroyed: a thread may still be loading it
// while the program ends.
RuntimeLibrary& library() {
    static auto* sdl2 = new RuntimeLibrary(
#ifdef Q_OS_WIN
        QStringLiteral("SDL2"), -1,
#else
        QStringLiteral("SDL2-2.0"), 0,
#endif
        "SDL", [](QLibrary& loaded) {
#define SDL_RESOLVE(name) &&RUNTIME_RESOLVE(table, loaded, name)
            return true SDL_FUNCTIONS(SDL_RESOLVE);
#undef SDL_RESOLVE
        });
    return *sdl2;
}
} // namespace

const SdlApi* sdl() {
    return library().load() ? &table : nullptr;
}

QString sdlError() {
    if (const SdlApi* api = sdl()) return QString::fromUtf8(api->SDL_GetError());
    return QString::fromUtf8("die Audiobibliothek SDL fehlt (%1)").arg(library().why());
}
