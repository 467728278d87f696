// SDL's library, loaded at run time once the window has shown, or earlier by the first decoder
// thread that needs it: a start never waits for it and the thirty-odd shared libraries it brings.
#pragma once

#include <QString>
#include <SDL.h>

// Every SDL function the program calls.
#define SDL_FUNCTIONS(F)                                                                           \
    F(SDL_GetError)                                                                                \
    F(SDL_SetHint)                                                                                 \
    F(SDL_WasInit)                                                                                 \
    F(SDL_InitSubSystem)                                                                           \
    F(SDL_QuitSubSystem)                                                                           \
    F(SDL_GetCurrentAudioDriver)                                                                   \
    F(SDL_GetNumAudioDevices)                                                                      \
    F(SDL_GetAudioDeviceName)                                                                      \
    F(SDL_GetDefaultAudioInfo)                                                                     \
    F(SDL_free)                                                                                    \
    F(SDL_OpenAudioDevice)                                                                         \
    F(SDL_PauseAudioDevice)                                                                        \
    F(SDL_GetAudioDeviceStatus)                                                                    \
    F(SDL_CloseAudioDevice)                                                                        \
    F(SDL_NewAudioStream)                                                                          \
    F(SDL_FreeAudioStream)                                                                         \
    F(SDL_AudioStreamPut)                                                                          \
    F(SDL_AudioStreamGet)                                                                          \
    F(SDL_AudioStreamFlush)                                                                        \
    F(SDL_AudioStreamClear)

struct SdlApi {
#define SDL_POINTER(name) decltype(&::name) name = nullptr;
    SDL_FUNCTIONS(SDL_POINTER)
#undef SDL_POINTER
};

// The functions, loaded by the first call (a few milliseconds): off the GUI thread. Null when
// the library cannot be loaded; the reason is logged once. Any thread.
const SdlApi* sdl();

// SDL's last error, or the German reason why it could not be loaded. Any thread.
QString sdlError();
