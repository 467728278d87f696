// A player's output. The decoder thread keeps the device (audio/sdldevice.h) while something
// plays, keeps the plays' rings filled and reports ends, and lets the device go after a short
// idle time, so that nothing runs while nothing plays. Each output has its own period: short
// where a click must sound at once, long where fewer wake-ups matter more. The callback mixes
// the plays of a list that the decoder thread publishes through one atomic pointer; what leaves
// the list is freed once the callback has moved past it, so the callback takes no lock. An
// offline output runs the very same passes and mix when a test pulls it.
#include "audio/audiooutput.h"

#include "audio/sdldevice.h"
#include "audio/threadrole.h"
#include "platform/log.h"
#include "platform/threads.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <ctime>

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
constexpr size_t maxVoices = 16;
// The mix's peaks are held at or below -1 dBFS: plays that sound together, a fade under a new
// title or a loud file never clip hard. The gain comes back over about 100 ms.
constexpr float limiterCeiling = 0.891f;
const float limiterRelease = 1 - std::exp(-1.0f / (AudioOutput::rate * 0.1f));
// A play counts as ended no sooner than this far into it (93 ms).
constexpr int64_t minHeardFrames = 4 * AudioOutput::defaultPeriodFrames;

int64_t steadyNs() {
    using namespace std::chrono;
    return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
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

std::shared_ptr<AudioOutput> AudioOutput::create(Listener listener) {
    std::shared_ptr<AudioOutput> output(new AudioOutput(std::move(listener)));
    AudioOutput* o = output.get();
    SdlDevice::Client client;
    client.prepare = [o](int frames) { o->prepare(frames); };
    client.fill = [o](float* out, int frames) { o->fill(out, frames); };
    client.problem = [o](const QString& message) { o->listener.problem(message); };
    client.elsewhere = [o](bool elsewhere) {
        if (o->listener.elsewhere) o->listener.elsewhere(elsewhere);
    };
    client.failed = [o](const QString& message) { o->failAll(PlayError::outputLost, message); };
    output->device = std::make_unique<SdlDevice>(std::move(client));
    // The thread keeps the output alive, so that a shutdown that stops waiting leaves it
    // nothing freed underneath.
    startThread("Audioausgabe", [output] { output->run(); });
    return output;
}

std::shared_ptr<AudioOutput> AudioOutput::createOffline(Listener listener) {
    return std::shared_ptr<AudioOutput>(new AudioOutput(std::move(listener)));
}

AudioOutput::AudioOutput(Listener listener)
    : listener(std::move(listener)), duckRequest(packGain(0, duckGainCapDb, 0)),
      leadFrames(int64_t(rate) * 100 / 1000), chunk(decodeFrames * outChannels) {
    duck.take(duckRequest.load());
}

AudioOutput::~AudioOutput() {
    device.reset();
    delete mix.load();
    for (Retired& r : retired)
        delete r.list;
}

void AudioOutput::play(std::shared_ptr<Voice> voice) {
    ASSERT_AUDIO_THREAD(Gui);
    {
        std::lock_guard lock(handoff);
        incoming.push_back(std::move(voice));
    }
    wake.post();
}

void AudioOutput::setDevice(const QString& name) {
    ASSERT_AUDIO_THREAD(Gui);
    std::lock_guard lock(handoff);
    wantedDevice = name;
}

void AudioOutput::setNoFallback(bool value) {
    ASSERT_AUDIO_THREAD(Gui);
    if (device) device->setNoFallback(value);
}

void AudioOutput::setVolume(float gain) {
    if (!(gain >= 0 && gain <= 1)) {
        qCWarning(lcAudio) << "Lautstärke" << gain << "abgelehnt: sie bleibt, wie sie war";
        return;
    }
    volume.store(gain, std::memory_order_relaxed);
}

int64_t AudioOutput::nowNs() const {
    if (device) return steadyNs();
    return offlineFrames.load(std::memory_order_relaxed) * 1000000000 / rate;
}

void AudioOutput::setLeadMs(int ms) {
    ASSERT_AUDIO_THREAD(Gui);
    leadFrames.store(int64_t(rate) * std::max(0, ms) / 1000);
}

void AudioOutput::setPeriodFrames(int frames) {
    ASSERT_AUDIO_THREAD(Gui);
    wantedPeriod.store(std::clamp(frames, minPeriodFrames, maxPeriodFrames));
}

int AudioOutput::periodToOpen() const {
    return std::max(wantedPeriod.load(), grownPeriod);
}

void AudioOutput::adaptPeriod() {
    ASSERT_AUDIO_THREAD(Decoder);
    const uint64_t late = lateCallbacks.load(std::memory_order_relaxed);
    const int wantedNow = wantedPeriod.load();
    const int inForce = periodFrames.load();
    if (late != lateSeen) {
        lateSeen = late;
        const int grown =
            std::min({2 * std::max(inForce, wantedNow), 4 * wantedNow, maxPeriodFrames});
        if (grown > periodToOpen()) {
            grownPeriod = grown;
            periodChanged = true;
            qCInfo(lcAudio).noquote()
                << QString::fromUtf8(
                       "Der Audio-Callback kam zu spät für den Soundserver: die Ausgabe "
                       "öffnet künftig mit %1 Frames je Periode")
                       .arg(grown);
        }
    } else if (grownPeriod != 0 &&
               onTimeFrames.load(std::memory_order_relaxed) >= int64_t(rate) * calmMs / 1000) {
        grownPeriod = 0;
        periodChanged = true;
        qCInfo(lcAudio).noquote()
            << QString::fromUtf8(
                   "Der Audio-Callback kommt wieder rechtzeitig: die Ausgabe öffnet wieder mit "
                   "%1 Frames je Periode")
                   .arg(wantedNow);
    }
}

int64_t AudioOutput::noticeFrames() const {
    // A longer period hands over more at once: the notice comes that much earlier, so that
    // the handler it starts keeps its time.
    return leadFrames.load(std::memory_order_relaxed) +
           std::max(0, periodFrames.load(std::memory_order_relaxed) - defaultPeriodFrames);
}

void AudioOutput::setDuck(double db, int rampMs) {
    ASSERT_AUDIO_THREAD(Gui);
    duckRequest.store(packGain(db, duckGainCapDb, int(int64_t(rate) * std::max(0, rampMs) / 1000)));
}

int AudioOutput::ringFrames() const {
    return int(noticeFrames()) + ringMarginFrames;
}

void AudioOutput::shutdown() {
    ASSERT_AUDIO_THREAD(Gui);
    {
        std::lock_guard lock(handoff);
        quitting = true;
    }
    // Only an output made by create() has a device, and with it a decoder thread.
    if (!device) {
        const AudioThreadScope role(AudioThread::Decoder);
        for (auto& v : voices)
            v->silence();
        return;
    }
    wake.post();
    // A hung sound server can hold the thread in a device call: then it is left to finish
    // on its own, and the program's end waits for it once more.
    if (!exited.waitFor(2000))
        qCWarning(lcAudio) << "Die Audioausgabe antwortet nicht; sie wird beim Beenden "
                              "zurückgelassen";
}

void AudioOutput::run() {
    const AudioThreadScope role(AudioThread::Decoder);
    // A Play returns at once, and the GUI waits on a busy machine before the sound does.
    (void)scheduleAs(AudioThread::Decoder);
    auto idleSince = std::chrono::steady_clock::now();
    while (step()) {
        const auto now = std::chrono::steady_clock::now();
        if (!voices.empty()) {
            idleSince = now;
            (void)wake.waitFor(watchInterval.count());
        } else if (device->isOpen()) {
            const auto idle = now - idleSince;
            // Nothing sounds: the next play can open with the period wanted now.
            if (idle >= std::chrono::milliseconds(idleReleaseMs) || periodChanged)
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

bool AudioOutput::step() {
    ASSERT_AUDIO_THREAD(Decoder);
    std::vector<std::shared_ptr<Voice>> arrived;
    {
        std::lock_guard lock(handoff);
        if (quitting) return false;
        arrived.swap(incoming);
        wanted = wantedDevice;
    }
    wakePending.store(false);
    if (!arrived.empty()) arrive(std::move(arrived));
    const bool active =
        std::any_of(voices.begin(), voices.end(), [](auto& v) { return !v->silent(); });
    adaptPeriod();
    if (active && device) {
        device->keep(wanted, periodToOpen());
        tellCallbackScheduling();
    } else if (active && !offlineOpen) {
        prepare(periodToOpen());
        offlineOpen = true;
    }
    decodeAll();
    reportStarved();
    findEnds();
    retire();
    return true;
}

void AudioOutput::pass() {
    ASSERT_AUDIO_THREAD(Gui);
    const AudioThreadScope role(AudioThread::Decoder);
    (void)step();
    // Released after the same idle time as a device, on the clock the test moves.
    const int64_t now = offlineFrames.load();
    if (!voices.empty()) {
        offlineIdleFrom = now;
    } else if (offlineOpen &&
               (periodChanged || now - offlineIdleFrom >= int64_t(rate) * idleReleaseMs / 1000)) {
        offlineOpen = false;
        freeRetired();
    }
}

int AudioOutput::pull(float* out) {
    ASSERT_AUDIO_THREAD(Gui);
    const int frames = periodFrames.load();
    offlineFrames += frames;
    if (!offlineOpen) {
        std::fill(out, out + frames * outChannels, 0.0f);
        return frames;
    }
    const AudioThreadScope role(AudioThread::Callback);
    fill(out, frames);
    return frames;
}

bool AudioOutput::running() const {
    return device ? device->isOpen() : offlineOpen;
}

void AudioOutput::prepare(int frames) {
    periodFrames = frames;
    periodChanged = false;
    previousCallbackNs = 0;
    scratch.assign(size_t(frames) * 4 * outChannels, 0.0f);
    gains.assign(size_t(frames) * 4, 0.0f);
    freeRetired();
}

void AudioOutput::tellCallbackScheduling() {
    // Every output's callback gets the same: once a run is enough.
    static std::atomic<bool> told{false};
    const int policy = callbackPolicy.load(std::memory_order_acquire);
    if (policy < 0 || told.exchange(true)) return;
    ThreadScheduling s;
    s.policy = policy;
    s.priority = callbackPriority.load(std::memory_order_relaxed);
    s.nice = callbackNice.load(std::memory_order_relaxed);
    qCInfo(lcAudio).noquote() << "Der Audio-Callback läuft mit" << s.text();
}

void AudioOutput::takeCallbackScheduling() {
    // SDL starts a thread of its own for each opening, from the decoder thread, whose batch
    // policy it inherits: each one is scheduled at its first period.
    thread_local bool scheduled = false;
    if (scheduled) return;
    scheduled = true;
    const ThreadScheduling s = scheduleAs(AudioThread::Callback);
    callbackPriority.store(s.priority, std::memory_order_relaxed);
    callbackNice.store(s.nice, std::memory_order_relaxed);
    callbackPolicy.store(s.policy, std::memory_order_release);
}

void AudioOutput::closeDevice() {
    device->close();
    freeRetired();
}

void AudioOutput::arrive(std::vector<std::shared_ptr<Voice>> arrived) {
    // A new device takes effect with the next play.
    if (device) {
        device->renew(wanted);
        freeRetired();
    }
    // Two periods before a play joins the mix: it starts with sound, and the period after its
    // first finds a whole one still queued, however late the decoder thread comes back to it.
    const int64_t ahead =
        std::max<int64_t>(decodeFrames, 2 * int64_t(std::max(periodFrames.load(), periodToOpen())));
    QString error;
    for (auto& v : arrived) {
        while (v->queued() < ahead && v->decode(chunk.data(), decodeFrames, error) &&
               error.isEmpty()) {
        }
        if (!error.isEmpty() && v->claimEnd())
            listener.ended(v, PlayError::undecodable,
                           QString::fromUtf8("Die Datei %1 kann nicht gespielt werden: %2")
                               .arg(v->info.source, error));
        error.clear();
        voices.push_back(std::move(v));
    }
    // Too many plays at once: the oldest make room, silenced here; a stop with its fade is the
    // GUI thread's to give, and a fade would not end before they leave the mix anyway.
    while (voices.size() > maxVoices) {
        voices.front()->silence();
        retired.push_back({0, nullptr, voices.front()});
        voices.erase(voices.begin());
    }
    publish();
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
                               QString::fromUtf8("Die Datei %1 kann nicht gespielt werden: %2")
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
                << QString::fromUtf8("Aussetzer von %1 ms in %2: die Dekodierung kam nicht nach")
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
    const bool running = this->running();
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

void AudioOutput::noteLateness() {
    const int64_t now = nowNs();
    const int period = periodFrames.load(std::memory_order_relaxed);
    const int64_t periodNs = int64_t(period) * 1000000000 / rate;
    // A period later than due: the sound server had nothing left to play.
    if (previousCallbackNs != 0 && now - previousCallbackNs > 2 * periodNs) {
        onTimeFrames.store(0, std::memory_order_relaxed);
        lateCallbacks.fetch_add(1, std::memory_order_relaxed);
    } else {
        onTimeFrames.store(onTimeFrames.load(std::memory_order_relaxed) + period,
                           std::memory_order_relaxed);
    }
    previousCallbackNs = now;
}

void AudioOutput::fill(float* out, int frames) {
    ASSERT_AUDIO_THREAD(Callback);
    if (device) takeCallbackScheduling();
    noteLateness();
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
