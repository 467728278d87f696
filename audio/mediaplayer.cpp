// The media player: each Play makes a voice (the file's decoder, a ring of decoded frames and
// its gains) and hands it to the player's output, whose decoder thread fills the ring and whose
// audio callback mixes the voices. The GUI thread opens files and sets atomics only, so it never
// waits on decoding, reading or the sound device. A stopped voice fades on detached; a voice
// started after a natural end begins with the last frame of the one before. Ends reach the GUI
// thread as posted events: playEnded for every play, OnNotify once per Play that asked for it.
#include "audio/mediaplayer.h"

#include "audio/audiooutput.h"
#include "audio/offlineclock.h"
#include "audio/runtimelibrary.h"
#include "audio/sdldevice.h"
#include "audio/threadrole.h"
#include "audio/voice.h"
#include "platform/audiodevices.h"
#include "platform/boundedwait.h"
#include "platform/exception.h"
#include "platform/files.h"
#include "platform/log.h"
#include "platform/pathbytes.h"
#include "platform/postback.h"
#include "platform/threads.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <optional>
#include <vector>

namespace {
constexpr int rate = AudioOutput::rate;
// Files up to this size are measured exactly at Open (a few milliseconds at most); larger ones
// without a length tag open at once with an estimate and are measured on a thread of their own.
constexpr qint64 quickOpenBytes = 1 << 20;
// A cut fades over 1.5 ms: silent at once to the ear, without a click.
constexpr int cutFrames = 64;
constexpr int defaultLeadMs = 100;

// A play's end (with its voice) or a notice that belongs to no play.
struct End {
    std::shared_ptr<Voice> voice;
    bool notify;
    int code;
    QString message;
    int heardMs;
};

int framesOf(int ms) {
    return int(int64_t(rate) * std::max(0, ms) / 1000);
}

// A gain asked of the player, held to the engine's bounds; a refused value is logged.
double checkedDb(double db, double maxDb, const char* what) {
    const double bounded = boundedDb(db, maxDb);
    if (bounded != db)
        qCWarning(lcAudio).noquote() << QString::fromUtf8("%1 von %2 dB abgelehnt, es gilt %3 dB")
                                            .arg(QString::fromUtf8(what))
                                            .arg(db)
                                            .arg(bounded);
    return bounded;
}
} // namespace

struct MediaPlayer::Impl {
    // All of it GUI thread only; the output and the voices are shared through their own atomics.
    PostBack<MediaPlayer> back; // to the player, from the decoder thread too
    std::shared_ptr<AudioOutput> output;

    bool isOpen = false;
    QString openPath;
    std::unique_ptr<AudioDecoder> opened; // the open file's decoder, until a Play takes it
    int lengthMs = 0;
    std::shared_ptr<std::atomic<int>> exactLengthMs; // measured after a quick open
    uint32_t deviceId = 0;
    int error = 0;
    QString errorMessage;
    std::optional<bool> notifyOverride;
    mutable int lastPosition = 0;
    bool stopped = false;           // the current play was ended by Stop: its position holds
    std::shared_ptr<Voice> current; // the last Play since the last Open
    std::shared_ptr<Voice> earlier; // the one before, whose tail may still sound
    int stopFadeMs = 0;
    int replacedFadeMs = -1;
    std::vector<std::weak_ptr<Voice>> fading; // stopped plays whose fade may still run
    double fileDb = 0;
    int startAtMs = 0;  // for the next Play
    bool jump = false;  // reached by a seek
    int playFromMs = 0; // where the current play began in its file
    std::function<double(const QString&)> fileGainLookup;

    int length() const {
        if (!isOpen) return 0;
        const int exact = exactLengthMs ? exactLengthMs->load() : -1;
        return exact >= 0 ? exact : lengthMs;
    }

    // Ends the current play if it still runs: its end is posted before the caller returns.
    void endCurrent(int heardMs) {
        if (current && current->claimEnd())
            post(back, {current, current->notify, 0, QString(), heardMs});
    }

    void extraNotice() {
        if (notifyOverride.value_or(false)) post(back, {nullptr, true, 0, QString(), 0});
        notifyOverride.reset();
    }

    void playFailed(bool notify, int code, const QString& message) {
        error = code;
        errorMessage = message;
        if (notify) post(back, {nullptr, true, code, message, 0});
    }

    // Any thread: the end reaches the player as a posted event, if the player still lives.
    static void post(const PostBack<MediaPlayer>& back, End end) {
        back.post([end = std::move(end)](MediaPlayer& p) { p.d->arrived(p, end); });
    }

    void arrived(MediaPlayer& p, const End& end) {
        ASSERT_AUDIO_THREAD(Gui);
        if (end.voice) {
            PlayInfo info = end.voice->info;
            info.heardMs = end.heardMs;
            info.failed = end.code > 0;
            emit p.playEnded(info);
        }
        if (end.notify) {
            error = end.code;
            errorMessage = end.message;
            emit p.OnNotify(&p);
        }
    }

    // What the output tells the player, posted to it for as long as it lives.
    static AudioOutput::Listener listenerFor(const PostBack<MediaPlayer>& back) {
        AudioOutput::Listener listener;
        listener.ended = [back](const std::shared_ptr<Voice>& voice, int code,
                                const QString& message) {
            const int64_t frames = code == 0 ? std::max<int64_t>(0, voice->remaining()) : 0;
            const int heard = int((voice->consumed() + frames) * 1000 / rate);
            post(back, {voice, voice->notify, code, message, heard});
        };
        listener.problem = [back](const QString& message) {
            back.post([message](MediaPlayer& p) { emit p.outputProblem(message); });
        };
        listener.elsewhere = [back](bool elsewhere) {
            back.post([elsewhere](MediaPlayer& p) { emit p.outputElsewhere(elsewhere); });
        };
        return listener;
    }
};

MediaPlayer::MediaPlayer(QObject* parent) : QObject(parent), d(std::make_unique<Impl>()) {
    ASSERT_AUDIO_THREAD(Gui);
    d->back = PostBack(this);
    d->output = AudioOutput::create(Impl::listenerFor(d->back));
    d->output->setLeadMs(defaultLeadMs);
}

MediaPlayer::MediaPlayer(OfflineClock& clock, QObject* parent)
    : QObject(parent), d(std::make_unique<Impl>()) {
    ASSERT_AUDIO_THREAD(Gui);
    d->back = PostBack(this);
    d->output = clock.makeOutput(Impl::listenerFor(d->back));
    d->output->setLeadMs(defaultLeadMs);
}

MediaPlayer::~MediaPlayer() {
    ASSERT_AUDIO_THREAD(Gui);
    // What the output still posts is dropped with this object.
    d->output->shutdown();
    if (d->deviceId) unregisterAudioDevice(d->deviceId);
}

void MediaPlayer::setNotify(bool value) {
    ASSERT_AUDIO_THREAD(Gui);
    d->notifyOverride = value;
}

void MediaPlayer::Open() {
    ASSERT_AUDIO_THREAD(Gui);
    const std::optional<bool> notify = d->notifyOverride;
    d->notifyOverride.reset();
    Close();
    d->notifyOverride = notify;

    const QString name = SourceName.isEmpty() ? FileName : SourceName;
    // Finding the decoder reads the file: on a disk that stalls, or from a file whose reads
    // never answer, that could take for ever, so it runs on a thread of its own.
    struct Probe {
        std::unique_ptr<AudioDecoder> decoder;
        QString cause;
    };
    auto probe = std::make_shared<Probe>();
    QString cause;
    const auto openFile = [probe, path = FileName](const std::atomic<bool>&) {
        struct stat st {};
        const bool large =
            stat(pathBytes(path).constData(), &st) == 0 && st.st_size > quickOpenBytes;
        probe->decoder = AudioDecoder::open(path, probe->cause,
                                            large ? AudioDecoder::LengthMode::Quick
                                                  : AudioDecoder::LengthMode::Exact);
    };
    // A library loading beside the window's first starts (SDL's, a decoder's) is no stalled
    // disk: the open waits for it rather than call a good file unreadable.
    const bool answered = runWithin(
        openWaitMs, openFile, [] { return RuntimeLibrary::loaderBusyWithin(openWaitMs); },
        openWaitWhileLoadingMs);
    std::unique_ptr<AudioDecoder> decoder;
    if (answered) {
        decoder = std::move(probe->decoder);
        cause = probe->cause;
    } else {
        cause = stalledCause();
    }
    if (!decoder) {
        d->error = PlayError::undecodable;
        d->errorMessage =
            tr("Die Datei %1 kann nicht geöffnet werden: %2").arg(readablePath(name), cause);
        qCWarning(lcAudio).noquote() << d->errorMessage;
        d->notifyOverride.reset();
        throw Exception(d->errorMessage);
    }
    d->lengthMs = decoder->lengthMs();
    if (std::function<int()> job = decoder->exactLengthJob()) {
        auto exact = std::make_shared<std::atomic<int>>(-1);
        d->exactLengthMs = exact;
        startThread("Länge messen", [job = std::move(job), exact] { exact->store(job()); });
    }
    d->opened = std::move(decoder);
    d->openPath = FileName;
    d->isOpen = true;
    d->stopped = false;
    d->lastPosition = 0;
    d->deviceId = registerAudioDevice(
        [output = d->output](int volume) { output->setVolume(float(volume) / 1000.0f); });
    d->error = 0;
    d->errorMessage.clear();
    d->fileDb = d->fileGainLookup
                    ? checkedDb(d->fileGainLookup(name), fileGainCapDb, "Verstärkung der Datei")
                    : 0.0;
    d->extraNotice();
}

void MediaPlayer::Play() {
    ASSERT_AUDIO_THREAD(Gui);
    const bool wantNotice = d->notifyOverride.value_or(true);
    d->notifyOverride.reset();
    if (!d->isOpen)
        return d->playFailed(wantNotice, PlayError::outputLost, tr("Es ist keine Datei geöffnet"));
    // A running play is superseded and cut.
    if (d->current && !d->current->ended() && !d->stopped) {
        d->endCurrent(Position());
        d->current->stop(cutFrames);
    }
    // Earlier stops still fading give way quickly to the new play.
    if (d->replacedFadeMs >= 0)
        for (const auto& weak : d->fading)
            if (const std::shared_ptr<Voice> v = weak.lock()) v->stop(framesOf(d->replacedFadeMs));
    d->fading.clear();
    // After a natural end the new play begins with the last frame of the tail.
    std::shared_ptr<Voice> follows;
    for (const auto& v : {d->current, d->earlier})
        if (!follows && v && v->ended() && !v->stopping() && !v->silent()) follows = v;
    if (d->current) d->earlier = d->current;
    const PlayInfo info{SourceName.isEmpty() ? FileName : SourceName, SourceCaption,
                        QDateTime::currentDateTime()};
    // Played again without a new Open: the voice opens the file itself, off this thread.
    d->current = std::make_shared<Voice>(std::move(d->opened), d->openPath, d->output->ringFrames(),
                                         d->fileDb, info, wantNotice, std::move(follows));
    d->stopped = false;
    d->playFromMs = std::clamp(d->startAtMs, 0, d->length());
    d->startAtMs = 0;
    if (d->jump)
        d->current->jumpTo(framesOf(d->playFromMs));
    else
        d->current->skipAhead(framesOf(d->playFromMs));
    d->jump = false;
    d->lastPosition = d->playFromMs;
    d->error = 0;
    d->errorMessage.clear();
    // Posted before the output has the play: a play that fails in its first chunk posts its
    // end from the decoder thread at once, and that must come after its start.
    QMetaObject::invokeMethod(
        this, [this, info] { emit playStarted(info); }, Qt::QueuedConnection);
    d->output->play(d->current);
}

void MediaPlayer::setStartAt(int ms) {
    d->startAtMs = std::max(0, ms);
    d->jump = false;
}

void MediaPlayer::setJumpTo(int ms) {
    d->startAtMs = std::max(0, ms);
    d->jump = true;
}

void MediaPlayer::Stop() {
    ASSERT_AUDIO_THREAD(Gui);
    if (d->isOpen) {
        if (d->current && !d->stopped) {
            d->lastPosition = Position();
            d->endCurrent(d->lastPosition);
        }
        d->stopped = true;
        // Also the tail of a finished play; a fade goes on detached from what follows.
        const int frames = d->stopFadeMs > 0 ? framesOf(d->stopFadeMs) : cutFrames;
        std::erase_if(d->fading, [](const std::weak_ptr<Voice>& v) { return v.expired(); });
        for (const auto& v : {d->current, d->earlier}) {
            if (!v) continue;
            v->stop(frames);
            const auto same = [&v](const std::weak_ptr<Voice>& f) { return f.lock() == v; };
            if (frames > cutFrames && std::none_of(d->fading.begin(), d->fading.end(), same))
                d->fading.push_back(v);
        }
    }
    d->error = 0;
    d->errorMessage.clear();
    d->extraNotice();
}

void MediaPlayer::Close() {
    ASSERT_AUDIO_THREAD(Gui);
    if (d->isOpen) {
        // A running play is cut; after a natural end the queued tail sounds on.
        if (d->current && !d->current->ended() && !d->stopped) {
            d->endCurrent(Position());
            d->current->stop(cutFrames);
        }
        if (d->current) d->earlier = std::move(d->current);
        d->current.reset();
        d->opened.reset();
        d->exactLengthMs.reset();
        unregisterAudioDevice(d->deviceId);
        d->deviceId = 0;
        d->lengthMs = 0;
        d->isOpen = false;
    }
    d->stopped = false;
    d->lastPosition = 0;
    d->error = 0;
    d->errorMessage.clear();
    d->extraNotice();
}

int MediaPlayer::Length() const {
    ASSERT_AUDIO_THREAD(Gui);
    return d->length();
}

int MediaPlayer::TrackLength(int track) const {
    ASSERT_AUDIO_THREAD(Gui);
    return track == 1 ? Length() : 0;
}

int MediaPlayer::Position() const {
    ASSERT_AUDIO_THREAD(Gui);
    if (!d->isOpen) return 0;
    const Voice* v = d->current.get();
    if (!v) return d->lastPosition;
    if (v->ended()) return d->length();
    if (d->stopped) return d->lastPosition;
    // Frames of this play the callback took, less what the output still holds.
    const int64_t handed = v->consumed();
    const int64_t sinceCallback =
        (d->output->nowNs() - d->output->lastCallbackNs()) * rate / 1000000000;
    const int64_t heard =
        std::min(handed, handed - d->output->latencyFrames() + std::max<int64_t>(0, sinceCallback));
    const int ms = int(std::clamp<int64_t>(d->playFromMs + heard * 1000 / rate, 0, d->length()));
    d->lastPosition = std::max(d->lastPosition, ms);
    return d->lastPosition;
}

int MediaPlayer::Error() const {
    ASSERT_AUDIO_THREAD(Gui);
    return d->error;
}

QString MediaPlayer::ErrorMessage() const {
    ASSERT_AUDIO_THREAD(Gui);
    return d->errorMessage;
}

uint32_t MediaPlayer::DeviceID() const {
    ASSERT_AUDIO_THREAD(Gui);
    return d->deviceId;
}

void MediaPlayer::setOutputDevice(const QString& name) {
    ASSERT_AUDIO_THREAD(Gui);
    d->output->setDevice(name);
}

void MediaPlayer::setNoFallback(bool value) {
    ASSERT_AUDIO_THREAD(Gui);
    d->output->setNoFallback(value);
}

QStringList MediaPlayer::outputDevices() {
    return SdlDevice::names();
}

QString MediaPlayer::defaultOutputDevice() {
    return SdlDevice::defaultName();
}

void MediaPlayer::setStopFade(int ms) {
    ASSERT_AUDIO_THREAD(Gui);
    d->stopFadeMs = std::max(0, ms);
}

void MediaPlayer::setReplacedFade(int ms) {
    ASSERT_AUDIO_THREAD(Gui);
    d->replacedFadeMs = ms;
}

void MediaPlayer::setEndLead(int ms) {
    ASSERT_AUDIO_THREAD(Gui);
    d->output->setLeadMs(ms);
}

void MediaPlayer::setOutputPeriod(int frames) {
    ASSERT_AUDIO_THREAD(Gui);
    d->output->setPeriodFrames(frames);
}

void MediaPlayer::setFileGainLookup(std::function<double(const QString&)> lookup) {
    ASSERT_AUDIO_THREAD(Gui);
    d->fileGainLookup = std::move(lookup);
}

void MediaPlayer::setDuckGain(double db, int rampMs) {
    ASSERT_AUDIO_THREAD(Gui);
    d->output->setDuck(checkedDb(db, duckGainCapDb, "Absenkung"), rampMs);
}

void MediaPlayer::setFileGain(double db, int rampMs) {
    ASSERT_AUDIO_THREAD(Gui);
    db = checkedDb(db, fileGainCapDb, "Verstärkung der Datei");
    d->fileDb = db;
    if (d->current && !d->stopped && !d->current->ended())
        d->current->setFileGain(db, framesOf(rampMs));
}
