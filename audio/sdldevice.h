// The sound device behind a player's output, and all that talks to SDL: it opens the device the
// player's setting names, falls back to the system's default when that one is missing or
// vanishes, looks for its return, starts the audio subsystem again after the sound server died,
// and closes the device when the output idles. The output only mixes what the device asks for.
#pragma once

#include "audio/outputdevices.h"

#include <QString>
#include <QStringList>
#include <SDL.h>

#include <atomic>
#include <chrono>
#include <functional>

class SdlDevice {
public:
    struct Client {
        // Decoder thread, before the callback first runs: the device takes `frames` at a time.
        std::function<void(int frames)> prepare;
        // Audio callback: fills `frames` stereo float frames; never waits for anything.
        std::function<void(float* out, int frames)> fill;
        // Decoder thread: a German text for the operator (a fallback, a return).
        std::function<void(const QString& message)> problem;
        // Decoder thread: the default plays in place of the chosen device (true), or the chosen
        // device plays again (false).
        std::function<void(bool elsewhere)> elsewhere;
        // Decoder thread: no device takes the sound; the plays fail with this German text.
        std::function<void(const QString& message)> failed;
    };

    explicit SdlDevice(Client client);
    ~SdlDevice();
    SdlDevice(const SdlDevice&) = delete;
    SdlDevice& operator=(const SdlDevice&) = delete;

    // Decoder thread, while something plays: opens the device for `wanted` (empty: the
    // default) with `periodFrames` a period, or watches the open one for a loss or for the
    // chosen device's return.
    void keep(const QString& wanted, int periodFrames);
    // Decoder thread, when a play arrives: a device chosen since the opening takes effect now,
    // and one lost since is opened afresh.
    void renew(const QString& wanted);
    // Decoder thread; waits up to the 50 ms that SDL takes.
    void close();
    // Any thread. The chosen device or none: no fallback to the default, no return to watch
    // for; a missing, vanished or unnamed device fails the plays.
    void setNoFallback(bool value) { noFallback.store(value); }
    // Any thread: the callback may run.
    bool isOpen() const { return device.load() != 0; }

    // Any thread. The output devices as the sound system names them; waits at most a second.
    static QStringList names();
    // Any thread. The name of the device the system's default plays on now, as names() lists
    // it; empty when the sound system does not tell within a second.
    static QString defaultName();
    // Any thread. The output devices, each known by the sound server's own name where it tells
    // it, and which of them the default is; waits at most a second.
    static OutputDevices devices();

private:
    struct Opened {
        QString error;         // empty: open
        bool fellBack = false; // the chosen device is missing, the default took its place
    };

    Opened open(const QString& wanted, int periodFrames);
    void watch(const QString& wanted, int periodFrames);
    void report(const QString& message);
    static void SDLCALL callback(void* user, Uint8* out, int bytes);

    const Client client;
    // Decoder thread; `device` also under the audio system's lock, by whoever restarts it.
    std::atomic<SDL_AudioDeviceID> device{0};
    std::atomic<bool> noFallback{false};
    QString openedFor;             // the name asked for when the device was opened
    QString openedName;            // the one SDL opened it by
    QString reportedMissing;       // a missing device is reported once until it is back
    bool playingElsewhere = false; // the default took the chosen one's place
    std::chrono::steady_clock::time_point lookedFor; // last look for the chosen device's return

    friend struct AudioSystem;
};
