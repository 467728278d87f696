// SDL's audio subsystem is process-wide: its start, restart and every device call but the
// callback go through one lock that only decoder threads wait for (the device list waits a
// bounded time). A device missing at the opening or lost while playing gives way to the
// default; while the default stands in, the chosen device is looked for once a second.
#include "audio/sdldevice.h"

#include "audio/decode/audiodecoder.h"
#include "audio/outputdevices.h"
#include "audio/sdlloader.h"
#include "audio/threadrole.h"
#include "platform/log.h"
#include "platform/threads.h"

#include <cstring>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <vector>

namespace {
// While the default plays for a chosen device that is gone, this often the decoder thread looks
// whether it is back.
constexpr auto lookForWanted = std::chrono::seconds(1);
constexpr auto refusedLookAgain = std::chrono::seconds(10);
// With no fallback, this often the decoder thread checks that the device is still listed.
constexpr auto noFallbackLook = std::chrono::milliseconds(200);
// The sound server's own list answers within milliseconds; a hanging one costs no more than this.
constexpr int serverWaitMs = 500;

QString tr(const char* text) {
    return QString::fromUtf8(text);
}

QString lostOutputMessage() {
    return tr("Die Audioausgabe ist ausgefallen: der Soundserver ist nicht erreichbar. "
              "Das liegt nicht an der Musikdatei");
}
} // namespace

// The registry of devices has a lock of its own, taken after the system's or alone.
struct AudioSystem {
    std::mutex mutex;
    std::mutex registryMutex;
    std::vector<SdlDevice*> devices;

    static AudioSystem& get() {
        static AudioSystem system;
        return system;
    }

    // The lock is held.
    bool init() {
        if (!sdl()) return false;
        if (sdl()->SDL_WasInit(SDL_INIT_AUDIO)) return true;
        // The program ends on SIGINT and SIGTERM as it decides, not as the audio library does.
        sdl()->SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        sdl()->SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, "Hufklang");
        // The callback's thread runs real-time where the system allows it: a few microseconds
        // of mixing per period that busy programs must not hold up.
        sdl()->SDL_SetHint(SDL_HINT_THREAD_FORCE_REALTIME_TIME_CRITICAL, "1");
        return sdl()->SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    }

    // The lock is held.
    QStringList names() {
        QStringList list;
        if (!init()) return list;
        const int count = sdl()->SDL_GetNumAudioDevices(0);
        for (int i = 0; i < count; ++i)
            if (const char* name = sdl()->SDL_GetAudioDeviceName(i, 0))
                list << QString::fromUtf8(name);
        return list;
    }

    // The lock is held. The default's name as SDL gives it: the shown one, without a number.
    QString defaultName() {
        char* found = nullptr;
        SDL_AudioSpec spec{};
        if (!init() || sdl()->SDL_GetDefaultAudioInfo(&found, &spec, 0) != 0 || !found) return {};
        const QString name = QString::fromUtf8(found);
        sdl()->SDL_free(found);
        return name;
    }

    // The lock is held. The sound server is asked where it is asked for and SDL plays through
    // it; a name SDL lists opens without the question.
    OutputDevices outputs(bool askServer) {
        const QStringList listed = names();
        std::optional<ServerSinks> server;
        const char* driver = sdl() ? sdl()->SDL_GetCurrentAudioDriver() : nullptr;
        if (askServer && driver && std::strcmp(driver, "pulseaudio") == 0)
            server = askSoundServer(serverWaitMs);
        return OutputDevices(listed, server, askServer ? defaultName() : QString());
    }

    // The lock is held. The backend's server connection may have died with the server: start
    // the subsystem again, which needs every device closed; only lost ones are closed here.
    bool restart() {
        std::lock_guard registry(registryMutex);
        for (SdlDevice* d : devices) {
            const SDL_AudioDeviceID id = d->device.load();
            if (id && sdl()->SDL_GetAudioDeviceStatus(id) != SDL_AUDIO_STOPPED) return false;
        }
        for (SdlDevice* d : devices)
            if (const SDL_AudioDeviceID id = d->device.exchange(0)) sdl()->SDL_CloseAudioDevice(id);
        sdl()->SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return init();
    }
};

SdlDevice::SdlDevice(Client client) : client(std::move(client)) {
    AudioSystem& system = AudioSystem::get();
    std::lock_guard lock(system.registryMutex);
    system.devices.push_back(this);
}

SdlDevice::~SdlDevice() {
    close();
    AudioSystem& system = AudioSystem::get();
    std::lock_guard lock(system.registryMutex);
    std::erase(system.devices, this);
}

namespace {
// Asks the audio system on a thread of its own, under its lock, and waits at most a second: a
// sound server that hangs must not freeze the window. `late` is logged when the answer is late.
template <typename T> T askAudioSystem(const char* late, std::function<T(AudioSystem&)> ask) {
    auto result = std::make_shared<std::promise<T>>();
    std::future<T> answer = result->get_future();
    startThread("Audiosystem fragen", [result, ask = std::move(ask)] {
        AudioSystem& system = AudioSystem::get();
        std::lock_guard lock(system.mutex);
        result->set_value(ask(system));
    });
    if (answer.wait_for(std::chrono::seconds(1)) != std::future_status::ready) {
        qCWarning(lcAudio) << late;
        return {};
    }
    return answer.get();
}
} // namespace

QStringList SdlDevice::names() {
    return askAudioSystem<QStringList>("Die Liste der Ausgabegeräte kam nicht rechtzeitig",
                                       [](AudioSystem& system) { return system.names(); });
}

QString SdlDevice::defaultName() {
    return askAudioSystem<QString>("Der Name der Standardausgabe kam nicht rechtzeitig",
                                   [](AudioSystem& system) { return system.defaultName(); });
}

OutputDevices SdlDevice::devices() {
    return askAudioSystem<OutputDevices>("Die Liste der Ausgabegeräte kam nicht rechtzeitig",
                                         [](AudioSystem& system) { return system.outputs(true); });
}

void SdlDevice::keep(const QString& wanted, int periodFrames) {
    ASSERT_AUDIO_THREAD(Decoder);
    if (isOpen()) return watch(wanted, periodFrames);
    const Opened opened = open(wanted, periodFrames);
    if (!opened.error.isEmpty()) {
        qCWarning(lcAudio).noquote() << "Keine Audioausgabe:" << opened.error;
        client.failed(tr("Die Audioausgabe kann nicht geöffnet werden: %1").arg(opened.error));
    } else if (!opened.fellBack) {
        reportedMissing.clear();
    } else if (reportedMissing != wanted) {
        reportedMissing = wanted;
        report(tr("Das Ausgabegerät „%1“ ist nicht vorhanden. Die Musik läuft über die "
                  "Standardausgabe.")
                   .arg(wanted));
    }
}

void SdlDevice::renew(const QString& wanted) {
    ASSERT_AUDIO_THREAD(Decoder);
    if (!isOpen()) return;
    // A device lost while nothing played (unplugged, or its stream moved elsewhere by the
    // server) is opened afresh for the new play: it may be back under another name.
    bool lost = false;
    {
        // An output that may fall back never waits behind another's opening while it may still
        // play: its watch finds a lost device a moment later. One with no fallback must know
        // now, before the new play could reach wherever the server moved its stream.
        AudioSystem& system = AudioSystem::get();
        std::unique_lock lock(system.mutex, std::defer_lock);
        if (noFallback.load())
            lock.lock();
        else
            lock.try_lock();
        if (lock)
            lost = sdl()->SDL_GetAudioDeviceStatus(device.load()) == SDL_AUDIO_STOPPED ||
                   (noFallback.load() && !system.names().contains(openedName));
    }
    if (lost || wanted != openedFor) close();
}

SdlDevice::Opened SdlDevice::open(const QString& wanted, int periodFrames) {
    AudioSystem& system = AudioSystem::get();
    std::lock_guard lock(system.mutex);
    if (!system.init()) return {sdlError(), false};
    SDL_AudioSpec want{};
    want.freq = AudioDecoder::outRate;
    want.format = AUDIO_F32SYS;
    want.channels = AudioDecoder::outChannels;
    want.samples = Uint16(periodFrames);
    want.callback = &SdlDevice::callback;
    want.userdata = this;
    SDL_AudioSpec have{};
    auto openNamed = [&](const QString& name) {
        const QByteArray utf8 = name.toUtf8();
        return sdl()->SDL_OpenAudioDevice(name.isEmpty() ? nullptr : utf8.constData(), 0, &want,
                                          &have, 0);
    };
    QString name = wanted;
    const bool strict = noFallback.load();
    if (strict && name.isEmpty()) return {tr("es ist kein Ausgabegerät gewählt"), false};
    if (!name.isEmpty()) {
        // The server's name of a device is asked only where the setting carries one.
        const OutputDevices::Opening found =
            system.outputs(!DeviceSetting::parse(name).id.isEmpty()).opening(name, strict);
        // The default would be whatever the system plays on: with no fallback, nothing plays.
        if (found.listed.isEmpty() && strict)
            return {tr("das Ausgabegerät „%1“ %2").arg(name, found.why), false};
        name = found.listed;
    }
    SDL_AudioDeviceID id = openNamed(name);
    if (!id && !name.isEmpty() && !strict) {
        name.clear();
        id = openNamed(name);
    }
    if (!id && system.restart()) id = openNamed(name);
    if (!id) return {sdlError(), false};
    // Opened paused: the output sizes its buffers before the first callback.
    client.prepare(have.samples);
    device.store(id);
    const bool elsewhere = name.isEmpty() && !wanted.isEmpty();
    if (playingElsewhere && !elsewhere && openedFor == wanted)
        report(
            tr("Das Ausgabegerät „%1“ ist wieder da, die Musik läuft wieder darüber.").arg(wanted));
    if (elsewhere != playingElsewhere && client.elsewhere) client.elsewhere(elsewhere);
    playingElsewhere = elsewhere;
    lookedFor = std::chrono::steady_clock::now();
    openedFor = wanted;
    openedName = name;
    sdl()->SDL_PauseAudioDevice(id, 0);
    return {QString(), elsewhere};
}

void SdlDevice::report(const QString& message) {
    qCWarning(lcAudio).noquote() << message;
    client.problem(message);
}

void SdlDevice::close() {
    AudioSystem& system = AudioSystem::get();
    std::lock_guard lock(system.mutex);
    if (const SDL_AudioDeviceID id = device.exchange(0)) sdl()->SDL_CloseAudioDevice(id);
}

void SdlDevice::watch(const QString& wanted, int periodFrames) {
    AudioSystem& system = AudioSystem::get();
    bool back = false;
    {
        // Another output opening a device is no reason to wait: look next time.
        std::unique_lock lock(system.mutex, std::try_to_lock);
        if (!lock) return;
        const SDL_AudioDeviceID id = device.load();
        // Playing on the default for a chosen device that is gone: once a second, look whether
        // it is back, so the music returns to it at once, not only at the next song.
        const auto now = std::chrono::steady_clock::now();
        if (id && playingElsewhere && openedFor == wanted && now - lookedFor >= lookForWanted) {
            lookedFor = now;
            back = !system.outputs(!DeviceSetting::parse(wanted).id.isEmpty())
                        .opening(wanted, false)
                        .listed.isEmpty();
        }
        // With no fallback, a device that left the list counts as lost even while its stream
        // still plays: a server may have moved the stream to another device.
        bool delisted = false;
        if (id && noFallback.load() && now - lookedFor >= noFallbackLook) {
            lookedFor = now;
            delisted = !system.names().contains(openedName);
        }
        if (!back && !delisted && id && sdl()->SDL_GetAudioDeviceStatus(id) != SDL_AUDIO_STOPPED)
            return;
    }
    if (back) {
        qCInfo(lcAudio).noquote() << "Ausgabegerät wieder da:" << wanted;
        close();
        const Opened opened = open(wanted, periodFrames);
        if (opened.error.isEmpty()) {
            if (!opened.fellBack) reportedMissing.clear();
            // Listed but refusing to open: each try costs a short gap, so try seldom.
            if (opened.fellBack) lookedFor += refusedLookAgain;
            return;
        }
        // Gone again in the moment between: handled as a lost device below.
    }
    // Lost: the music goes on where another device takes it, and fails where none does.
    qCWarning(lcAudio).noquote() << "Ausgabegerät verloren:"
                                 << (openedFor.isEmpty() ? tr("Standardausgabe") : openedFor);
    close();
    // With no fallback the sound stops here; it is not even tried on the same name again,
    // which a server that moves streams might answer with another device.
    if (noFallback.load()) {
        client.failed(tr("Das Ausgabegerät „%1“ ist ausgefallen.").arg(openedFor));
        return;
    }
    const Opened opened = open(wanted, periodFrames);
    if (!opened.error.isEmpty()) {
        qCWarning(lcAudio).noquote() << "Keine Audioausgabe:" << opened.error;
        client.failed(lostOutputMessage());
    } else if (opened.fellBack) {
        reportedMissing = wanted;
        report(tr("Das Ausgabegerät „%1“ ist ausgefallen. Die Musik läuft über die "
                  "Standardausgabe weiter.")
                   .arg(wanted));
    } else {
        report(tr("Die Audioausgabe war unterbrochen und läuft wieder."));
    }
}

void SDLCALL SdlDevice::callback(void* user, Uint8* out, int bytes) {
    const AudioThreadScope role(AudioThread::Callback);
    static_cast<SdlDevice*>(user)->client.fill(
        reinterpret_cast<float*>(out), bytes / int(AudioDecoder::outChannels * sizeof(float)));
}
