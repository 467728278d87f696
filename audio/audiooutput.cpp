// A player's output. The decoder thread owns the device: it opens it when a play arrives, keeps
// the plays' rings filled, reports ends, falls back to the default device when the chosen one
// is missing or vanishes, and releases the device after a short idle time, so that nothing
// runs while nothing plays. Each output has its own period: short where a click must sound at
// once, long where fewer wake-ups matter more. The callback mixes the plays of a list that the
// decoder thread publishes through one atomic pointer; what leaves the list is freed once the
// callback has moved past it, so the callback takes no lock.
#include "audio/audiooutput.h"

#include "platform/log.h"

#include <QCoreApplication>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <ctime>
#include <future>

namespace {
constexpr int outChannels = AudioDecoder::outChannels;
constexpr int decodeFrames = 2048;
// Half a second of decoded sound beyond the lead rides out a busy machine.
constexpr int ringMarginFrames = AudioOutput::rate / 2;
// The volume ramps over 5 ms, so a moving slider does not click.
constexpr float volumeRampFrames = AudioOutput::rate * 0.005f;
// While something plays, the decoder thread looks at the device this often even when the
// callback does not wake it: a lost device calls no callback.
constexpr auto watchInterval = std::chrono::milliseconds(200);
// While the default plays for a chosen device that is gone, this often the decoder thread looks
// whether it is back.
constexpr auto lookForWanted = std::chrono::seconds(1);
constexpr auto refusedLookAgain = std::chrono::seconds(10);
constexpr size_t maxVoices = 16;
// The mix's peaks are held at or below -1 dBFS: plays that sound together, a fade under a new
// title or a loud file never clip hard. The gain comes back over about 100 ms.
constexpr float limiterCeiling = 0.891f;
const float limiterRelease = 1 - std::exp(-1.0f / (AudioOutput::rate * 0.1f));
// A play counts as ended no sooner than this far into it (93 ms).
constexpr int64_t minHeardFrames = 4 * AudioOutput::defaultPeriodFrames;

int64_t nowNs() {
    using namespace std::chrono;
    return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
}

QString tr(const char* text) {
    return QString::fromUtf8(text);
}

QString lostOutputMessage() {
    return tr("Die Audioausgabe ist ausgefallen: der Soundserver ist nicht erreichbar. "
              "Das liegt nicht an der Musikdatei");
}
} // namespace

bool Wakeup::waitFor(int64_t ms) {
    timespec until{};
    clock_gettime(CLOCK_MONOTONIC, &until);
    until.tv_sec += time_t(ms / 1000);
    until.tv_nsec += long(ms % 1000) * 1000000;
    if (until.tv_nsec >= 1000000000) {
        ++until.tv_sec;
        until.tv_nsec -= 1000000000;
    }
    while (sem_clockwait(&sem, CLOCK_MONOTONIC, &until) != 0)
        if (errno != EINTR) return false;
    return true;
}

struct AudioOutput::MixList {
    std::array<Voice*, maxVoices> voices{};
    size_t count = 0;
};

// SDL's audio subsystem is process-wide: its start, restart and every device call but the
// callback go through this lock, which only decoder threads wait for (the device list waits a
// bounded time). The registry of outputs has a lock of its own, taken after it or alone.
struct AudioSystem {
    std::mutex mutex;
    std::mutex registryMutex;
    std::vector<AudioOutput*> outputs;

    static AudioSystem& get() {
        static AudioSystem system;
        return system;
    }

    // The lock is held.
    bool init() {
        if (SDL_WasInit(SDL_INIT_AUDIO)) return true;
        // The program ends on SIGINT and SIGTERM as it decides, not as the audio library does.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, "Hufklang");
        // The callback's thread runs real-time where the system allows it: a few microseconds
        // of mixing per period that busy programs must not hold up.
        SDL_SetHint(SDL_HINT_THREAD_FORCE_REALTIME_TIME_CRITICAL, "1");
        return SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    }

    // The lock is held.
    QStringList names() {
        QStringList list;
        if (!init()) return list;
        const int count = SDL_GetNumAudioDevices(0);
        for (int i = 0; i < count; ++i)
            if (const char* name = SDL_GetAudioDeviceName(i, 0)) list << QString::fromUtf8(name);
        return list;
    }

    // The lock is held. The backend's server connection may have died with the server: start
    // the subsystem again, which needs every device closed; only lost ones are closed here.
    bool restart() {
        std::lock_guard registry(registryMutex);
        for (AudioOutput* o : outputs) {
            const SDL_AudioDeviceID id = o->device.load();
            if (id && SDL_GetAudioDeviceStatus(id) != SDL_AUDIO_STOPPED) return false;
        }
        for (AudioOutput* o : outputs)
            if (const SDL_AudioDeviceID id = o->device.exchange(0)) SDL_CloseAudioDevice(id);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return init();
    }
};

std::shared_ptr<AudioOutput> AudioOutput::create(Listener listener) {
    std::shared_ptr<AudioOutput> output(new AudioOutput(std::move(listener)));
    {
        AudioSystem& system = AudioSystem::get();
        std::lock_guard lock(system.registryMutex);
        system.outputs.push_back(output.get());
    }
    // The thread keeps the output alive, so that a shutdown that stops waiting leaves it
    // nothing freed underneath.
    output->thread = std::thread([output] { output->run(); });
    return output;
}

AudioOutput::AudioOutput(Listener listener)
    : listener(std::move(listener)), duckRequest(packGain(0, duckGainCapDb, 0)),
      leadFrames(int64_t(rate) * 100 / 1000), chunk(decodeFrames * outChannels) {
    duck.take(duckRequest.load());
}

AudioOutput::~AudioOutput() {
    {
        AudioSystem& system = AudioSystem::get();
        std::lock_guard lock(system.registryMutex);
        std::erase(system.outputs, this);
    }
    delete mix.load();
    for (Retired& r : retired)
        delete r.list;
}

void AudioOutput::play(std::shared_ptr<Voice> voice) {
    {
        std::lock_guard lock(handoff);
        incoming.push_back(std::move(voice));
    }
    wake.post();
}

void AudioOutput::setDevice(const QString& name) {
    std::lock_guard lock(handoff);
    wantedDevice = name;
}

void AudioOutput::setVolume(float gain) {
    if (!(gain >= 0 && gain <= 1)) {
        qCWarning(lcAudio) << "Lautstärke" << gain << "abgelehnt: sie bleibt, wie sie war";
        return;
    }
    volume.store(gain, std::memory_order_relaxed);
}

void AudioOutput::setLeadMs(int ms) {
    leadFrames.store(int64_t(rate) * std::max(0, ms) / 1000);
}

void AudioOutput::setPeriodFrames(int frames) {
    wantedPeriod.store(std::clamp(frames, 256, 16384));
}

int64_t AudioOutput::noticeFrames() const {
    // A longer period hands over more at once: the notice comes that much earlier, so that
    // the handler it starts keeps its time.
    return leadFrames.load(std::memory_order_relaxed) +
           std::max(0, periodFrames.load(std::memory_order_relaxed) - defaultPeriodFrames);
}

void AudioOutput::setDuck(double db, int rampMs) {
    duckRequest.store(packGain(db, duckGainCapDb, int(int64_t(rate) * std::max(0, rampMs) / 1000)));
}

int AudioOutput::ringFrames() const {
    return int(noticeFrames()) + ringMarginFrames;
}

void AudioOutput::shutdown() {
    {
        std::lock_guard lock(handoff);
        quitting = true;
    }
    wake.post();
    // A hung sound server can hold the thread in a device call: then it is left to finish
    // on its own.
    if (exited.waitFor(2000)) {
        thread.join();
    } else {
        qCWarning(lcAudio) << "Die Audioausgabe antwortet nicht; sie wird beim Beenden "
                              "zurückgelassen";
        thread.detach();
    }
}

QStringList AudioOutput::deviceNames() {
    auto result = std::make_shared<std::promise<QStringList>>();
    std::future<QStringList> names = result->get_future();
    std::thread([result] {
        AudioSystem& system = AudioSystem::get();
        std::lock_guard lock(system.mutex);
        result->set_value(system.names());
    }).detach();
    if (names.wait_for(std::chrono::seconds(1)) != std::future_status::ready) {
        qCWarning(lcAudio) << "Die Liste der Ausgabegeräte kam nicht rechtzeitig";
        return {};
    }
    return names.get();
}

void AudioOutput::run() {
    // A batch thread never interrupts the thread that woke it, so a Play returns at once; where
    // the system grants it, it still takes the larger share of a busy machine: the GUI should
    // wait before the sound does.
    sched_param batch{};
    pthread_setschedparam(pthread_self(), SCHED_BATCH, &batch);
    setpriority(PRIO_PROCESS, gettid(), -10);
    auto idleSince = std::chrono::steady_clock::now();
    for (;;) {
        std::vector<std::shared_ptr<Voice>> arrived;
        QString wanted;
        {
            std::lock_guard lock(handoff);
            if (quitting) break;
            arrived.swap(incoming);
            wanted = wantedDevice;
        }
        wakePending.store(false);
        if (!arrived.empty()) arrive(std::move(arrived), wanted);
        const bool active =
            std::any_of(voices.begin(), voices.end(), [](auto& v) { return !v->silent(); });
        if (active && !device.load()) {
            const Opened opened = openDevice(wanted);
            if (!opened.error.isEmpty()) {
                qCWarning(lcAudio).noquote() << "Keine Audioausgabe:" << opened.error;
                failAll(PlayError::outputLost,
                        tr("Die Audioausgabe kann nicht geöffnet werden: %1").arg(opened.error));
            } else if (!opened.fellBack) {
                reportedMissing.clear();
            } else if (reportedMissing != wanted) {
                reportedMissing = wanted;
                report(tr("Das Ausgabegerät „%1“ ist nicht vorhanden. Die Musik läuft über die "
                          "Standardausgabe.")
                           .arg(wanted));
            }
        } else if (active) {
            watchDevice(wanted);
        }
        decodeAll();
        reportStarved();
        findEnds();
        retire();

        const auto now = std::chrono::steady_clock::now();
        if (!voices.empty()) {
            idleSince = now;
            (void)wake.waitFor(watchInterval.count());
        } else if (device.load()) {
            const auto idle = now - idleSince;
            if (idle >= std::chrono::milliseconds(idleReleaseMs))
                closeDevice();
            else
                (void)wake.waitFor(
                    idleReleaseMs -
                    std::chrono::duration_cast<std::chrono::milliseconds>(idle).count());
        } else {
            wake.wait();
            idleSince = std::chrono::steady_clock::now();
        }
    }
    closeDevice();
    for (auto& v : voices)
        v->silence();
    exited.post();
}

void AudioOutput::arrive(std::vector<std::shared_ptr<Voice>> arrived, const QString& wanted) {
    // A new device takes effect with the next play.
    if (device.load() && wanted != openedFor) closeDevice();
    QString error;
    for (auto& v : arrived) {
        // A first chunk before it joins the mix, so it starts with sound.
        v->decode(chunk.data(), decodeFrames, error);
        if (!error.isEmpty() && v->claimEnd())
            listener.ended(
                v, PlayError::undecodable,
                tr("Die Datei %1 kann nicht gespielt werden: %2").arg(v->info.source, error));
        error.clear();
        voices.push_back(std::move(v));
    }
    // Too many fading plays at once: the oldest make room.
    for (size_t i = 0; voices.size() - i > maxVoices; ++i)
        voices[i]->stop(64);
    while (voices.size() > maxVoices) {
        voices.front()->silence();
        retired.push_back({0, nullptr, voices.front()});
        voices.erase(voices.begin());
    }
    publish();
}

AudioOutput::Opened AudioOutput::openDevice(const QString& wanted) {
    AudioSystem& system = AudioSystem::get();
    std::lock_guard lock(system.mutex);
    if (!system.init()) return {QString::fromUtf8(SDL_GetError()), false};
    SDL_AudioSpec want{};
    want.freq = rate;
    want.format = AUDIO_F32SYS;
    want.channels = outChannels;
    want.samples = Uint16(wantedPeriod.load());
    want.callback = &AudioOutput::callback;
    want.userdata = this;
    SDL_AudioSpec have{};
    auto open = [&](const QString& name) {
        const QByteArray utf8 = name.toUtf8();
        return SDL_OpenAudioDevice(name.isEmpty() ? nullptr : utf8.constData(), 0, &want, &have, 0);
    };
    QString name = wanted;
    if (!name.isEmpty() && !system.names().contains(name)) name.clear();
    SDL_AudioDeviceID id = open(name);
    if (!id && !name.isEmpty()) {
        name.clear();
        id = open(name);
    }
    if (!id && system.restart()) id = open(name);
    if (!id) return {QString::fromUtf8(SDL_GetError()), false};
    periodFrames = have.samples;
    scratch.assign(size_t(have.samples) * 4 * outChannels, 0.0f);
    gains.assign(size_t(have.samples) * 4, 0.0f);
    freeRetired();
    device.store(id);
    const bool elsewhere = name != wanted;
    if (playingElsewhere && !elsewhere && openedFor == wanted)
        report(
            tr("Das Ausgabegerät „%1“ ist wieder da, die Musik läuft wieder darüber.").arg(wanted));
    if (elsewhere != playingElsewhere && listener.elsewhere) listener.elsewhere(elsewhere);
    playingElsewhere = elsewhere;
    lookedFor = std::chrono::steady_clock::now();
    openedFor = wanted;
    SDL_PauseAudioDevice(id, 0);
    return {QString(), elsewhere};
}

void AudioOutput::report(const QString& message) {
    qCWarning(lcAudio).noquote() << message;
    listener.problem(message);
}

void AudioOutput::closeDevice() {
    AudioSystem& system = AudioSystem::get();
    std::lock_guard lock(system.mutex);
    if (const SDL_AudioDeviceID id = device.exchange(0)) SDL_CloseAudioDevice(id);
    freeRetired();
}

void AudioOutput::watchDevice(const QString& wanted) {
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
            back = system.names().contains(wanted);
        }
        if (!back && id && SDL_GetAudioDeviceStatus(id) != SDL_AUDIO_STOPPED) return;
    }
    if (back) {
        qCInfo(lcAudio).noquote() << "Ausgabegerät wieder da:" << wanted;
        closeDevice();
        const Opened opened = openDevice(wanted);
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
    closeDevice();
    const Opened opened = openDevice(wanted);
    if (!opened.error.isEmpty()) {
        qCWarning(lcAudio).noquote() << "Keine Audioausgabe:" << opened.error;
        failAll(PlayError::outputLost, lostOutputMessage());
    } else if (opened.fellBack) {
        reportedMissing = wanted;
        report(tr("Das Ausgabegerät „%1“ ist ausgefallen. Die Musik läuft über die "
                  "Standardausgabe weiter.")
                   .arg(wanted));
    } else {
        report(tr("Die Audioausgabe war unterbrochen und läuft wieder."));
    }
}

void AudioOutput::decodeAll() {
    QString error;
    for (;;) {
        // The play with the least queued goes first, so a new one starts soon.
        Voice* next = nullptr;
        std::shared_ptr<Voice> owner;
        for (auto& v : voices)
            if (v->needsData(decodeFrames / 4) && (!next || v->queued() < next->queued())) {
                next = v.get();
                owner = v;
            }
        if (!next) return;
        next->decode(chunk.data(), decodeFrames, error);
        if (!error.isEmpty()) {
            qCWarning(lcAudio).noquote() << "Dekodierfehler in" << next->info.source << error;
            if (owner->claimEnd())
                listener.ended(owner, PlayError::undecodable,
                               tr("Die Datei %1 kann nicht gespielt werden: %2")
                                   .arg(owner->info.source, error));
            error.clear();
        }
        std::lock_guard lock(handoff);
        if (!incoming.empty() || quitting) return; // a new play waits for no backlog
    }
}

void AudioOutput::reportStarved() {
    for (auto& v : voices)
        if (const int64_t frames = v->takeStarved())
            qCWarning(lcAudio).noquote()
                << tr("Aussetzer von %1 ms in %2: die Dekodierung kam nicht nach")
                       .arg(frames * 1000 / rate)
                       .arg(v->info.source);
}

void AudioOutput::findEnds() {
    const int64_t lead = noticeFrames();
    for (auto& v : voices) {
        if (v->ended()) continue;
        const int64_t remaining = v->remaining();
        // Ended once it has sounded a while and its last frame is near: a short song's notice
        // never overtakes the handler that started it. A play that never sounded (nothing to
        // decode) ends when it is over.
        const bool near =
            remaining >= 0 && remaining <= lead &&
            v->consumed() >= std::min<int64_t>(v->consumed() + remaining, minHeardFrames);
        if ((near || v->silent()) && v->claimEnd()) {
            v->markEnded();
            listener.ended(v, 0, {});
        }
    }
}

void AudioOutput::retire() {
    bool changed = false;
    for (auto it = voices.begin(); it != voices.end();) {
        (*it)->dropFollowed();
        if ((*it)->silent()) {
            retired.push_back({0, nullptr, std::move(*it)});
            it = voices.erase(it);
            changed = true;
        } else {
            ++it;
        }
    }
    if (changed) publish();
    freeRetired();
}

void AudioOutput::publish() {
    auto* list = new MixList;
    for (auto& v : voices)
        list->voices[list->count++] = v.get();
    MixList* old = mix.exchange(list);
    // Stamped after the exchange: a callback that counts past this saw the new list.
    const uint64_t after = callbacks.load();
    for (Retired& r : retired)
        if (r.after == 0 && !r.list) r.after = after + 1;
    retired.push_back({after + 1, old, nullptr});
}

void AudioOutput::freeRetired() {
    const bool running = device.load() != 0;
    const uint64_t done = callbacks.load();
    std::erase_if(retired, [&](Retired& r) {
        if (running && (r.after == 0 || done < r.after)) return false;
        delete r.list;
        return true;
    });
}

void AudioOutput::failAll(int code, const QString& message) {
    for (auto& v : voices) {
        if (v->silent()) continue;
        v->finish();
        v->silence();
        if (v->claimEnd()) listener.ended(v, code, message);
    }
}

void AudioOutput::limit(float* out, int frames) {
    for (int i = 0; i < frames; ++i) {
        float& left = out[outChannels * i];
        float& right = out[outChannels * i + 1];
        const float peak = std::max(std::abs(left), std::abs(right));
        // A sample that is no number (a damaged float file) is dropped, not sent as noise.
        if (!std::isfinite(peak)) {
            left = right = 0;
            continue;
        }
        limiterGain += (1 - limiterGain) * limiterRelease;
        if (peak * limiterGain > limiterCeiling) limiterGain = limiterCeiling / peak;
        left *= limiterGain;
        right *= limiterGain;
    }
}

void SDLCALL AudioOutput::callback(void* user, Uint8* out, int bytes) {
    static_cast<AudioOutput*>(user)->fill(reinterpret_cast<float*>(out),
                                          bytes / int(outChannels * sizeof(float)));
}

void AudioOutput::fill(float* out, int frames) {
    std::fill(out, out + frames * outChannels, 0.0f);
    frames = std::min(frames, int(gains.size()));
    ++cycle;
    const float target = volume.load(std::memory_order_relaxed);
    duck.take(duckRequest.load(std::memory_order_relaxed));
    // Sound that follows silence starts at its gains: a jump there cannot click, and music that
    // starts under a title is lowered from its first sample.
    if (silentBefore) {
        volumeGain = target;
        duck.settle();
    }
    const float step = 1.0f / volumeRampFrames;
    for (int i = 0; i < frames; ++i) {
        if (volumeGain < target)
            volumeGain = std::min(target, volumeGain + step);
        else if (volumeGain > target)
            volumeGain = std::max(target, volumeGain - step);
        gains[size_t(i)] = volumeGain * duck.next();
    }
    const MixList* list = mix.load(std::memory_order_acquire);
    const int64_t lead = noticeFrames();
    bool sounded = false;
    bool wantsDecoder = false;
    for (size_t k = 0; list && k < list->count; ++k) {
        Voice* v = list->voices[k];
        const int64_t before = v->consumed();
        v->mix(out, gains.data(), frames, scratch.data(), cycle);
        sounded = sounded || v->consumed() != before;
        wantsDecoder = wantsDecoder || v->wantsDecoder(lead) || v->silent();
    }
    silentBefore = !sounded;
    limit(out, frames);
    lastCallback.store(nowNs(), std::memory_order_relaxed);
    callbacks.fetch_add(1, std::memory_order_release);
    if (wantsDecoder && !wakePending.exchange(true)) wake.post();
}
