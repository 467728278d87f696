// The media player: a decoder thread per player keeps a ring of output frames ahead of the SDL
// audio callback, which only copies them, so a busy GUI thread never starves the output and the
// next song's frames follow a finished song's tail without a gap. Notices reach the GUI thread
// as posted events, exactly one per Play.
#include "platform/mediaplayer.h"

#include "platform/audiodecoder.h"
#include "platform/audiodevices.h"
#include "platform/audioring.h"
#include "platform/exception.h"

#include <QCoreApplication>
#include <QEvent>
#include <SDL.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <semaphore>
#include <thread>
#include <vector>

namespace {
constexpr int outRate = AudioDecoder::outRate;
constexpr int outChannels = AudioDecoder::outChannels;
// 1024 frames (23 ms) per period keeps busy machines clear of underruns.
constexpr int outFrames = 1024;
// The decoder keeps up to 186 ms queued ahead of the output, so a busy moment in decoding or
// reading the file never reaches the speakers.
constexpr int ringFrames = 8192;
constexpr int decodeFrames = 1024;
// The end notice comes when the output is this close to taking a play's last frame: early
// enough for the handlers to queue the next song behind it, late enough that a short song's
// notice never overtakes the handler that started it.
constexpr int noticeLeadFrames = 4 * outFrames;
// The volume ramps over this many frames (5 ms), so a moving slider does not click.
constexpr float rampFrames = outRate * 0.005f;

// Error codes of a failed play, in the range the original device used.
constexpr int errorHardware = 262;
constexpr int errorDecode = 278;

const QEvent::Type noticeType = static_cast<QEvent::Type>(QEvent::registerEventType());

struct NoticeEvent : QEvent {
    NoticeEvent(int error, QString message)
        : QEvent(noticeType), error(error), message(std::move(message)) {}
    int error;
    QString message;
};

int64_t nowNs() {
    using namespace std::chrono;
    return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
}

QString tr(const char* text) {
    return QString::fromUtf8(text);
}

QString lostOutputMessage() {
    return tr("Die Audioausgabe ist ausgefallen (Soundserver nicht erreichbar)");
}

// SDL's audio subsystem is process-wide; every player shares it and its restart after the sound
// server went away.
std::vector<MediaPlayer*>& allPlayers() {
    static std::vector<MediaPlayer*> players;
    return players;
}

bool initAudio() {
    if (SDL_WasInit(SDL_INIT_AUDIO)) return true;
    return SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
}
} // namespace

struct MediaPlayer::Impl {
    MediaPlayer* q = nullptr;

    // GUI thread only.
    uint32_t deviceId = 0;
    int lengthMs = 0;
    int error = 0;
    QString errorMessage;
    std::optional<bool> notifyOverride;
    mutable int lastPosition = 0;
    QString outputName;
    int stopFadeMs = 0;
    double duckDb = 0;
    double fileDb = 0;
    PlayInfo current; // the running play, for playStarted and playEnded
    std::function<double(const QString&)> fileGainLookup;
    int64_t playStart = 0; // ring index of the running play's first frame; set under the mutex

    // Shared by the GUI and the decoder thread; the GUI thread changes them under the mutex.
    std::mutex mutex;
    SDL_AudioDeviceID dev = 0;
    std::unique_ptr<AudioDecoder> decoder;
    bool quit = false;

    // Shared with the audio callback, which never waits for anything.
    AudioRing ring{ringFrames};
    std::atomic<bool> playing{false};
    std::atomic<bool> ended{false};
    std::atomic<bool> noticeOwed{false};
    std::atomic<int64_t> lastCallbackNs{0};
    // The last volume set on this player; a new file plays at it from its first sample.
    std::atomic<float> targetGain{1.0f};
    std::counting_semaphore<> wake{0};

    // Audio callback only.
    float gain = 1.0f;
    bool silentBefore = true;

    // Decoder thread, and the GUI thread under the mutex at Play: every frame of the running
    // play is queued, the last one before ring index endFrame.
    bool decoded = false;
    int64_t endFrame = 0;

    // Decoder thread only.
    std::vector<float> chunk = std::vector<float>(decodeFrames * outChannels);
    std::thread thread;

    static void SDLCALL callback(void* user, Uint8* out, int bytes) {
        static_cast<Impl*>(user)->fill(reinterpret_cast<float*>(out),
                                       bytes / int(outChannels * sizeof(float)));
    }

    void fill(float* out, int frames) {
        const int got = ring.pop(out, frames);
        std::fill(out + got * outChannels, out + frames * outChannels, 0.0f);
        const float target = targetGain.load(std::memory_order_relaxed);
        // Sound that follows silence starts at its volume: a jump there cannot click.
        if (silentBefore || got == 0) gain = target;
        const float step = 1.0f / rampFrames;
        for (int i = 0; i < got; ++i) {
            if (gain < target)
                gain = std::min(target, gain + step);
            else if (gain > target)
                gain = std::max(target, gain - step);
            out[2 * i] *= gain;
            out[2 * i + 1] *= gain;
        }
        silentBefore = got < frames;
        lastCallbackNs.store(nowNs(), std::memory_order_relaxed);
        if (playing.load(std::memory_order_relaxed)) wake.release();
    }

    void decodeLoop() {
        // Best effort: a busy machine should delay the GUI before the sound.
        setpriority(PRIO_PROCESS, gettid(), -10);
        std::unique_lock lock(mutex);
        while (!quit) {
            if (playing && decodeStep()) continue;
            const bool watch = playing; // a lost device silences the callback, so look now and then
            lock.unlock();
            if (watch)
                (void)wake.try_acquire_for(std::chrono::milliseconds(20));
            else
                wake.acquire();
            lock.lock();
        }
    }

    // Queues the running play's next frames; false when the ring has no room.
    bool decodeStep() {
        if (dev && SDL_GetAudioDeviceStatus(dev) == SDL_AUDIO_STOPPED) {
            fail(errorHardware, lostOutputMessage());
            return true;
        }
        if (decoded) {
            // The play ends once the output has begun on it and is about to take its last frame.
            const int64_t read = ring.read();
            if (read <= playStart || read + noticeLeadFrames < endFrame) return false;
            playing = false;
            ended = true;
            postNotice(0, QString());
            return true;
        }
        const int frames = int(std::min<int64_t>(ring.space(), decodeFrames));
        if (frames < decodeFrames / 4) return false;
        const int got = decoder->read(chunk.data(), frames);
        if (got < 0) {
            fail(errorDecode, decoder->error());
            return true;
        }
        ring.push(chunk.data(), got);
        if (got < frames || decoder->finished()) {
            decoded = true;
            endFrame = ring.written();
        }
        return true;
    }

    void fail(int code, const QString& message) {
        playing = false;
        postNotice(code, message);
    }

    // Whoever takes the owed notice posts it, so a natural end racing a Stop yields one.
    void postNotice(int code, const QString& message) {
        if (noticeOwed.exchange(false))
            QCoreApplication::postEvent(q, new NoticeEvent(code, message));
    }

    // Ends a running play and silences it at once, its notice posted before this returns;
    // the mutex is held.
    void haltPlay() {
        if (!playing) return;
        playing = false;
        ring.dropQueued();
        postNotice(0, QString());
    }

    // A play on a device that is going away has failed, whether or not the decoder noticed.
    void dropDevice() {
        SDL_AudioDeviceID old = 0;
        {
            std::lock_guard lock(mutex);
            if (playing) fail(errorHardware, lostOutputMessage());
            ring.dropQueued(); // nothing old sounds on the next device
            std::swap(old, dev);
        }
        if (old) SDL_CloseAudioDevice(old); // joins the audio thread
    }

    bool deviceLost() const { return dev && SDL_GetAudioDeviceStatus(dev) == SDL_AUDIO_STOPPED; }

    // Opens this player's device once; reopens it when the sound server went away.
    QString ensureDevice() {
        if (deviceLost()) dropDevice();
        if (dev) return {};
        if (!initAudio()) return QString::fromUtf8(SDL_GetError());
        if (openDevice()) return {};
        // The backend's server connection may have died with the server: restart the audio
        // subsystem, which needs every player's dead device closed first.
        for (MediaPlayer* p : allPlayers())
            if (p->d->dev && !p->d->deviceLost()) return QString::fromUtf8(SDL_GetError());
        for (MediaPlayer* p : allPlayers())
            p->d->dropDevice();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        if (!initAudio()) return QString::fromUtf8(SDL_GetError());
        if (openDevice()) return {};
        return QString::fromUtf8(SDL_GetError());
    }

    bool openDevice() {
        SDL_AudioSpec want{};
        want.freq = outRate;
        want.format = AUDIO_F32SYS;
        want.channels = outChannels;
        want.samples = outFrames;
        want.callback = &Impl::callback;
        want.userdata = this;
        SDL_AudioSpec have{};
        const SDL_AudioDeviceID opened = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (!opened) return false;
        {
            std::lock_guard lock(mutex);
            dev = opened;
        }
        SDL_PauseAudioDevice(opened, 0);
        return true;
    }

    void extraNotice() {
        if (notifyOverride.value_or(false))
            QCoreApplication::postEvent(q, new NoticeEvent(0, QString()));
        notifyOverride.reset();
    }

    void playFailed(bool notify, int code, const QString& message) {
        error = code;
        errorMessage = message;
        if (notify) QCoreApplication::postEvent(q, new NoticeEvent(error, errorMessage));
    }
};

MediaPlayer::MediaPlayer(QObject* parent) : QObject(parent), d(std::make_unique<Impl>()) {
    d->q = this;
    allPlayers().push_back(this);
    d->thread = std::thread([impl = d.get()] { impl->decodeLoop(); });
}

MediaPlayer::~MediaPlayer() {
    {
        std::lock_guard lock(d->mutex);
        d->quit = true;
    }
    d->wake.release();
    d->thread.join();
    if (d->dev) SDL_CloseAudioDevice(d->dev); // joins the audio thread before the ring goes
    if (d->deviceId) unregisterAudioDevice(d->deviceId);
    std::erase(allPlayers(), this);
}

void MediaPlayer::setNotify(bool value) {
    d->notifyOverride = value;
}

void MediaPlayer::Open() {
    const std::optional<bool> notify = d->notifyOverride;
    d->notifyOverride.reset();
    Close();
    d->notifyOverride = notify;

    const QString name = SourceName.isEmpty() ? FileName : SourceName;
    auto failOpen = [&](const QString& cause) {
        d->error = errorDecode;
        d->errorMessage = tr("Die Datei %1 kann nicht geöffnet werden: %2").arg(name, cause);
        d->notifyOverride.reset();
        throw Exception(d->errorMessage);
    };
    QString cause;
    std::unique_ptr<AudioDecoder> decoder = AudioDecoder::open(FileName, cause);
    if (!decoder) failOpen(cause);
    const QString deviceError = d->ensureDevice();
    if (!deviceError.isEmpty()) failOpen(tr("keine Audioausgabe (%1)").arg(deviceError));

    d->lengthMs = decoder->lengthMs();
    {
        std::lock_guard lock(d->mutex);
        d->decoder = std::move(decoder);
        d->ended = false;
    }
    d->lastPosition = 0;
    Impl* impl = d.get();
    d->deviceId = registerAudioDevice(
        [impl](int volume) { impl->targetGain.store(float(volume) / 1000.0f); });
    d->error = 0;
    d->errorMessage.clear();
    d->fileDb = d->fileGainLookup ? d->fileGainLookup(name) : 0.0;
    d->extraNotice();
}

void MediaPlayer::Play() {
    const bool wantNotice = d->notifyOverride.value_or(true);
    d->notifyOverride.reset();
    if (!d->decoder)
        return d->playFailed(wantNotice, errorHardware, tr("Es ist keine Datei geöffnet"));
    {
        std::lock_guard lock(d->mutex);
        d->haltPlay(); // a running play is superseded
    }
    const QString deviceError = d->ensureDevice();
    if (!deviceError.isEmpty())
        return d->playFailed(
            wantNotice, errorHardware,
            tr("Die Audioausgabe kann nicht geöffnet werden: %1").arg(deviceError));
    d->error = 0;
    d->errorMessage.clear();
    d->lastPosition = 0;
    {
        std::lock_guard lock(d->mutex);
        if (!d->decoder->rewind())
            return d->playFailed(wantNotice, errorDecode,
                                 tr("Die Datei kann nicht von vorn gespielt werden"));
        // After a natural end the new frames queue right behind the old play's tail.
        d->playStart = d->ring.written();
        d->decoded = false;
        d->ended = false;
        d->noticeOwed = wantNotice;
        d->playing = true;
    }
    d->wake.release();
    d->current = {SourceName.isEmpty() ? FileName : SourceName, SourceCaption,
                  QDateTime::currentDateTime()};
    QMetaObject::invokeMethod(
        this, [this, info = d->current] { emit playStarted(info); }, Qt::QueuedConnection);
}

void MediaPlayer::Stop() {
    if (d->decoder) {
        d->lastPosition = Position();
        std::lock_guard lock(d->mutex);
        d->playing = false;
        d->ring.dropQueued(); // also a finished play's tail
        d->postNotice(0, QString());
    }
    d->error = 0;
    d->errorMessage.clear();
    d->extraNotice();
}

void MediaPlayer::Close() {
    if (d->decoder) {
        {
            // A running play is cut; after a natural end the queued tail sounds on.
            std::lock_guard lock(d->mutex);
            d->haltPlay();
            d->decoder.reset();
        }
        unregisterAudioDevice(d->deviceId);
        d->deviceId = 0;
        d->lengthMs = 0;
    }
    d->lastPosition = 0;
    d->error = 0;
    d->errorMessage.clear();
    d->extraNotice();
}

int MediaPlayer::Length() const {
    return d->decoder ? d->lengthMs : 0;
}

int MediaPlayer::TrackLength(int track) const {
    return track == 1 ? Length() : 0;
}

int MediaPlayer::Position() const {
    if (!d->decoder) return 0;
    if (d->ended.load()) return d->lengthMs;
    if (!d->playing.load()) return d->lastPosition;
    // Frames of this play the callback took, less what the output still holds: the callback's
    // buffer and the server's, about two periods.
    const int64_t handed = d->ring.read() - d->playStart;
    const int64_t sinceCallback =
        (nowNs() - d->lastCallbackNs.load(std::memory_order_relaxed)) * outRate / 1000000000;
    const int64_t heard =
        std::min(handed, handed - 2 * outFrames + std::max<int64_t>(0, sinceCallback));
    const int ms = int(std::clamp<int64_t>(heard * 1000 / outRate, 0, d->lengthMs));
    d->lastPosition = std::max(d->lastPosition, ms);
    return d->lastPosition;
}

int MediaPlayer::Error() const {
    return d->error;
}

QString MediaPlayer::ErrorMessage() const {
    return d->errorMessage;
}

uint32_t MediaPlayer::DeviceID() const {
    return d->deviceId;
}

void MediaPlayer::setOutputDevice(const QString& name) {
    d->outputName = name;
}

QStringList MediaPlayer::outputDevices() {
    QStringList names;
    if (!initAudio()) return names;
    const int count = SDL_GetNumAudioDevices(0);
    for (int i = 0; i < count; ++i)
        if (const char* name = SDL_GetAudioDeviceName(i, 0)) names << QString::fromUtf8(name);
    return names;
}

void MediaPlayer::setStopFade(int ms) {
    d->stopFadeMs = ms;
}

void MediaPlayer::setFileGainLookup(std::function<double(const QString&)> lookup) {
    d->fileGainLookup = std::move(lookup);
}

void MediaPlayer::setDuckGain(double db, int) {
    d->duckDb = db;
}

void MediaPlayer::setFileGain(double db, int) {
    d->fileDb = db;
}

bool MediaPlayer::event(QEvent* e) {
    if (e->type() != noticeType) return QObject::event(e);
    const auto* notice = static_cast<NoticeEvent*>(e);
    d->error = notice->error;
    d->errorMessage = notice->message;
    PlayInfo ended = d->current;
    ended.heardMs = d->lastPosition;
    ended.failed = notice->error > 0;
    emit playEnded(ended);
    emit OnNotify(this);
    return true;
}
