// The media player: libmpg123 decodes in the SDL audio callback, so a busy GUI thread never
// starves the output; notices reach the GUI thread as posted events, exactly one per Play.
#include "platform/mediaplayer.h"

#include "platform/audiodevices.h"
#include "platform/exception.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <SDL.h>
#include <mpg123.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <optional>
#include <vector>

namespace {
constexpr int outRate = 44100;
constexpr int outChannels = 2;
// 512 frames (11.6 ms) keeps the start latency low while staying clear of underruns.
constexpr int outFrames = 1024;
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

void initDecoder() {
    static bool done = [] {
        mpg123_init();
        return true;
    }();
    (void)done;
}
} // namespace

struct MediaPlayer::Impl {
    MediaPlayer* q;

    // Written by the GUI thread only.
    SDL_AudioDeviceID dev = 0;
    uint32_t deviceId = 0;
    mpg123_handle* mh = nullptr;
    SDL_AudioStream* stream = nullptr;
    long rate = 0;
    int channels = 0;
    int lengthMs = 0;
    int64_t outLength = 0; // the whole file in output frames
    int error = 0;
    QString errorMessage;
    std::optional<bool> notifyOverride;
    mutable int lastPosition = 0;

    // Shared with the audio callback; the GUI thread changes them under SDL_LockAudioDevice.
    std::atomic<bool> playing{false};
    bool decoderDone = false;
    std::atomic<bool> ended{false};
    std::atomic<bool> noticeOwed{false};
    std::atomic<int64_t> handedFrames{0};
    std::atomic<int64_t> lastCallbackNs{0};
    std::atomic<float> targetGain{1.0f};
    std::atomic<bool> gainJump{false}; // a play starts from silence at its volume, no ramp
    float gain = 1.0f;
    std::vector<float> decodeBuffer = std::vector<float>(4608);

    static void SDLCALL callback(void* user, Uint8* out, int bytes) {
        static_cast<Impl*>(user)->fill(reinterpret_cast<float*>(out), bytes / 8);
    }

    void fill(float* out, int frames) {
        int produced = 0;
        if (playing) {
            if (SDL_GetAudioDeviceStatus(dev) == SDL_AUDIO_STOPPED)
                fail(errorHardware, lostOutputMessage());
            else
                produced = decode(out, frames);
        }
        std::fill(out + produced * outChannels, out + frames * outChannels, 0.0f);
        applyGain(out, produced);
        if (produced > 0) handedFrames.fetch_add(produced, std::memory_order_relaxed);
        lastCallbackNs.store(nowNs(), std::memory_order_relaxed);
        if (playing && (handedFrames.load() >= outLength || (decoderDone && produced < frames))) {
            playing = false;
            ended.store(true);
            postNotice(0, QString());
        }
    }

    // Pulls converted frames from the stream, feeding it from the decoder as needed.
    int decode(float* out, int frames) {
        int produced = 0;
        frames = int(std::min<int64_t>(frames, outLength - handedFrames.load()));
        while (produced < frames && playing) {
            const int bytes = (frames - produced) * outChannels * int(sizeof(float));
            const int got = SDL_AudioStreamGet(stream, out + produced * outChannels, bytes);
            if (got > 0) {
                produced += got / (outChannels * int(sizeof(float)));
                continue;
            }
            if (got < 0) {
                fail(errorDecode, tr("Die Wiedergabe ist fehlgeschlagen: %1")
                                      .arg(QString::fromUtf8(SDL_GetError())));
                break;
            }
            if (decoderDone) break;
            size_t done = 0;
            const int rc =
                mpg123_read(mh, decodeBuffer.data(), decodeBuffer.size() * sizeof(float), &done);
            if (done > 0 && SDL_AudioStreamPut(stream, decodeBuffer.data(), int(done)) < 0) {
                fail(errorDecode, tr("Die Wiedergabe ist fehlgeschlagen: %1")
                                      .arg(QString::fromUtf8(SDL_GetError())));
                break;
            }
            if (rc == MPG123_DONE) {
                // The converter's flush keeps back its last few milliseconds: push silence
                // through it and cut at the file's exact length instead.
                decoderDone = true;
                std::fill(decodeBuffer.begin(), decodeBuffer.end(), 0.0f);
                SDL_AudioStreamPut(stream, decodeBuffer.data(),
                                   int(decodeBuffer.size() * sizeof(float)));
                SDL_AudioStreamFlush(stream);
            } else if (rc != MPG123_OK && rc != MPG123_NEW_FORMAT) {
                fail(errorDecode, tr("Die MP3-Daten können nicht dekodiert werden: %1")
                                      .arg(QString::fromUtf8(mpg123_strerror(mh))));
                break;
            }
        }
        return produced;
    }

    void applyGain(float* out, int frames) {
        const float target = targetGain.load(std::memory_order_relaxed);
        // Nothing sounds before a play or between plays, so a jump there cannot click.
        if (gainJump.exchange(false) || frames == 0) gain = target;
        if (frames == 0) return;
        const float step = 1.0f / rampFrames;
        for (int i = 0; i < frames; ++i) {
            if (gain < target)
                gain = std::min(target, gain + step);
            else if (gain > target)
                gain = std::max(target, gain - step);
            out[2 * i] *= gain;
            out[2 * i + 1] *= gain;
        }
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

    static QString tr(const char* text) { return QString::fromUtf8(text); }
    static QString lostOutputMessage() {
        return tr("Die Audioausgabe ist ausgefallen (Soundserver nicht erreichbar)");
    }

    // A play on a device that is going away has failed, whether or not its callback noticed.
    void dropDevice() {
        if (playing) fail(errorHardware, lostOutputMessage());
        closeDevice();
    }

    bool deviceLost() const { return dev && SDL_GetAudioDeviceStatus(dev) == SDL_AUDIO_STOPPED; }

    void closeDevice() {
        if (!dev) return;
        SDL_CloseAudioDevice(dev);
        dev = 0;
    }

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
        dev = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (!dev) return false;
        SDL_PauseAudioDevice(dev, 0);
        return true;
    }

    // Ends a running play at once; its notice is posted before this returns.
    void haltPlay() {
        if (dev) SDL_LockAudioDevice(dev);
        playing = false;
        if (dev) SDL_UnlockAudioDevice(dev);
        postNotice(0, QString());
    }

    void releaseFile() {
        if (deviceId) unregisterAudioDevice(deviceId);
        deviceId = 0;
        if (stream) SDL_FreeAudioStream(stream);
        stream = nullptr;
        if (mh) {
            mpg123_close(mh);
            mpg123_delete(mh);
        }
        mh = nullptr;
        lengthMs = 0;
        rate = 0;
        channels = 0;
    }

    void extraNotice() {
        if (notifyOverride.value_or(false))
            QCoreApplication::postEvent(q, new NoticeEvent(0, QString()));
        notifyOverride.reset();
    }
};

MediaPlayer::MediaPlayer(QObject* parent) : QObject(parent), d(std::make_unique<Impl>()) {
    d->q = this;
    initDecoder();
    allPlayers().push_back(this);
}

MediaPlayer::~MediaPlayer() {
    d->closeDevice(); // joins the audio thread before anything it uses goes
    d->releaseFile();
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

    const QString name = FileName;
    auto failOpen = [&](const QString& cause) {
        d->releaseFile();
        d->error = errorDecode;
        d->errorMessage =
            QString::fromUtf8("Die Datei %1 kann nicht geöffnet werden: %2").arg(name, cause);
        d->notifyOverride.reset();
        throw Exception(d->errorMessage);
    };

    const QFileInfo info(name);
    if (name.isEmpty()) failOpen(QString::fromUtf8("kein Dateiname angegeben"));
    if (!info.exists()) failOpen(QString::fromUtf8("Datei nicht gefunden"));
    if (info.isDir()) failOpen(QString::fromUtf8("das ist ein Ordner"));

    int rc = MPG123_OK;
    d->mh = mpg123_new(nullptr, &rc);
    if (!d->mh) failOpen(QString::fromUtf8(mpg123_plain_strerror(rc)));
    mpg123_param(d->mh, MPG123_FLAGS, MPG123_GAPLESS | MPG123_QUIET, 0);
    mpg123_format_none(d->mh);
    const long* rates = nullptr;
    size_t rateCount = 0;
    mpg123_rates(&rates, &rateCount);
    for (size_t i = 0; i < rateCount; ++i)
        mpg123_format(d->mh, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_FLOAT_32);

    if (mpg123_open(d->mh, QFile::encodeName(name).constData()) != MPG123_OK)
        failOpen(QString::fromUtf8("Datei kann nicht gelesen werden (%1)")
                     .arg(QString::fromUtf8(mpg123_strerror(d->mh))));
    int encoding = 0;
    if (mpg123_getformat(d->mh, &d->rate, &d->channels, &encoding) != MPG123_OK)
        failOpen(QString::fromUtf8("keine gültigen MP3-Daten gefunden"));
    // Without the encoder's Info tag only a full scan tells the exact length.
    long encDelay = -1;
    double unused = 0;
    if (mpg123_getstate(d->mh, MPG123_ENC_DELAY, &encDelay, &unused) != MPG123_OK || encDelay < 0)
        if (mpg123_scan(d->mh) != MPG123_OK)
            failOpen(QString::fromUtf8("die MP3-Daten sind beschädigt (%1)")
                         .arg(QString::fromUtf8(mpg123_strerror(d->mh))));
    const off_t samples = mpg123_length(d->mh);
    if (samples <= 0) failOpen(QString::fromUtf8("die Datei enthält keine Audiodaten"));
    d->lengthMs = int(int64_t(samples) * 1000 / d->rate);
    d->outLength = (int64_t(samples) * outRate + d->rate / 2) / d->rate;

    const QString deviceError = d->ensureDevice();
    if (!deviceError.isEmpty())
        failOpen(QString::fromUtf8("keine Audioausgabe (%1)").arg(deviceError));
    d->stream = SDL_NewAudioStream(AUDIO_F32SYS, Uint8(d->channels), int(d->rate), AUDIO_F32SYS,
                                   outChannels, outRate);
    if (!d->stream)
        failOpen(QString::fromUtf8("Umwandlung nicht möglich (%1)")
                     .arg(QString::fromUtf8(SDL_GetError())));

    SDL_LockAudioDevice(d->dev);
    d->decoderDone = false;
    d->ended = false;
    d->handedFrames = 0;
    d->targetGain = 1.0f; // a newly opened device plays at full volume
    SDL_UnlockAudioDevice(d->dev);
    d->lastPosition = 0;
    Impl* impl = d.get();
    d->deviceId = registerAudioDevice(
        [impl](int volume) { impl->targetGain.store(float(volume) / 1000.0f); });
    d->error = 0;
    d->errorMessage.clear();
    d->extraNotice();
}

void MediaPlayer::Play() {
    const bool wantNotice = d->notifyOverride.value_or(true);
    d->notifyOverride.reset();
    if (!d->mh) {
        d->error = errorHardware;
        d->errorMessage = QString::fromUtf8("Es ist keine Datei geöffnet");
        if (wantNotice)
            QCoreApplication::postEvent(this, new NoticeEvent(d->error, d->errorMessage));
        return;
    }
    if (d->playing) d->haltPlay(); // the running play is superseded
    const QString deviceError = d->ensureDevice();
    if (!deviceError.isEmpty()) {
        d->error = errorHardware;
        d->errorMessage =
            QString::fromUtf8("Die Audioausgabe kann nicht geöffnet werden: %1").arg(deviceError);
        if (wantNotice)
            QCoreApplication::postEvent(this, new NoticeEvent(d->error, d->errorMessage));
        return;
    }
    d->error = 0;
    d->errorMessage.clear();
    d->lastPosition = Position();
    SDL_LockAudioDevice(d->dev);
    d->noticeOwed = wantNotice;
    d->gainJump = true;
    d->playing = true;
    SDL_UnlockAudioDevice(d->dev);
}

void MediaPlayer::Stop() {
    if (d->mh) {
        d->lastPosition = Position();
        d->haltPlay();
    }
    d->error = 0;
    d->errorMessage.clear();
    d->extraNotice();
}

void MediaPlayer::Close() {
    if (d->mh) {
        // After a natural end nothing is cut: the tail already handed to the output sounds on.
        d->haltPlay();
        d->releaseFile();
    }
    d->lastPosition = 0;
    d->error = 0;
    d->errorMessage.clear();
    d->extraNotice();
}

int MediaPlayer::Length() const {
    return d->mh ? d->lengthMs : 0;
}

int MediaPlayer::TrackLength(int track) const {
    return track == 1 ? Length() : 0;
}

int MediaPlayer::Position() const {
    if (!d->mh) return 0;
    if (d->ended.load()) return d->lengthMs;
    if (!d->playing) return d->lastPosition;
    // What the output still holds: our buffer and the server's, about two periods.
    const int64_t handed = d->handedFrames.load(std::memory_order_relaxed);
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

bool MediaPlayer::event(QEvent* e) {
    if (e->type() != noticeType) return QObject::event(e);
    const auto* notice = static_cast<NoticeEvent*>(e);
    d->error = notice->error;
    d->errorMessage = notice->message;
    emit OnNotify(this);
    return true;
}
