// One play of a file on a player: its decoder, the ring of decoded frames ahead of the output,
// and the gains the audio callback gives it (the file's own gain, the fade of a Stop). Each
// play has its own, so a fading or finishing play sounds on under the next one untouched.
#pragma once

#include "audio/audioring.h"
#include "audio/decode/audiodecoder.h"
#include "audio/playinfo.h"
#include "audio/threadrole.h"

#include <atomic>
#include <cstdint>
#include <memory>

// A gain moving to its target over a number of frames without a jump; geometric, so a ramp
// between two levels in dB sounds even. Audio callback only.
class GainRamp {
public:
    void moveTo(float to, int frames);
    // Moves to a request made by packGain, once per new request.
    void take(uint64_t request);
    float next() {
        if (left > 0) {
            gain *= factor;
            if (--left == 0) gain = target;
        }
        return gain;
    }
    float value() const { return gain; }
    // Done at once: where nothing sounds, a jump to the target cannot click.
    void settle() {
        gain = target;
        left = 0;
    }

private:
    float gain = 1, target = 1, factor = 1;
    int left = 0;
    uint64_t taken = ~uint64_t(0);
};

// The engine's bounds for every gain in dB: a file is raised by at most 12 dB, the player's own
// gain (ducking) only ever lowers, and nothing is quieter than the floor (still a positive
// gain, so a ramp can start from it).
constexpr double fileGainCapDb = 12;
constexpr double duckGainCapDb = 0;
constexpr double gainFloorDb = -120;
// `db` within [gainFloorDb, maxDb]; what is no finite number counts as 0 dB.
double boundedDb(double db, double maxDb);
// A gain in dB, held to its bounds, and the frames to ramp to it, packed in one word so that a
// request crosses threads whole.
uint64_t packGain(double db, double maxDb, int rampFrames);

class Voice {
public:
    // `decoder` may be null: the decoder thread then opens `path` itself. `follows`, when set,
    // is an earlier play whose tail still sounds: this one begins with its last frame.
    Voice(std::unique_ptr<AudioDecoder> decoder, QString path, int ringFrames, double fileDb,
          PlayInfo info, bool notify, std::shared_ptr<Voice> follows);

    // Fixed at creation; any thread.
    const QString path;
    const PlayInfo info;
    const bool notify; // the play owes an OnNotify

    // GUI thread, before the output has the play: its first `frames` frames are dropped.
    void skipAhead(int64_t frames) { toSkip = frames; }
    // GUI thread, before the output has the play: it begins at frame `frames`, reached by a
    // seek where the format has one (a frame or so off in a long MP3), else as skipAhead does.
    void jumpTo(int64_t frames) { toSeek = frames; }
    // GUI thread: fade to silence over `frames` (a few frames: a cut without a click).
    void stop(int frames);
    bool stopping() const { return stopFrames.load(std::memory_order_relaxed) != 0; }
    void setFileGain(double db, int rampFrames);
    // Any thread: true for the one caller that reports this play's end.
    bool claimEnd() { return !endClaimed.exchange(true); }

    // Any thread.
    int64_t consumed() const { return consumedFrames.load(std::memory_order_acquire); }
    bool begun() const { return begunFlag.load(std::memory_order_acquire); }
    bool silent() const { return silentFlag.load(std::memory_order_acquire); }
    bool ended() const { return endedFlag.load(std::memory_order_acquire); }
    // Frames the callback found missing since the last call while the file still had sound
    // to give: a dropout of our own making, not the sound server's.
    int64_t takeStarved() { return starvedFrames.exchange(0, std::memory_order_relaxed); }
    // Frames still to sound once every frame is decoded; -1 before.
    int64_t remaining() const;

    // Decoder thread. Queues frames while the ring has room; false when there was nothing to
    // do, and `error` set when the file cannot be decoded (the play then ends after what is
    // queued).
    bool decode(float* chunk, int chunkFrames, QString& error);
    bool needsData(int minFrames) const;
    int64_t queued() const {
        ASSERT_AUDIO_THREAD(Decoder);
        return ring.queued();
    }
    void markEnded() {
        ASSERT_AUDIO_THREAD(Decoder);
        endedFlag.store(true, std::memory_order_release);
    }
    // No more frames will come: what is queued sounds, then the play is over.
    void finish();
    // The output is gone, or the play makes room for newer ones: it is over at once.
    void silence() {
        ASSERT_AUDIO_THREAD(Decoder);
        silentFlag.store(true, std::memory_order_release);
    }
    // Once it sounds, the play it followed is needed no more.
    void dropFollowed();

    // Audio callback: adds this play's next frames times `gains` (the player's gain per frame)
    // to `out`; `scratch` holds `frames` frames. `cycle` numbers the callbacks, so that a play
    // that follows this one starts at the very frame this one stopped sounding.
    void mix(float* out, const float* gains, int frames, float* scratch, uint64_t cycle);
    // The decoder thread has work: the ring is half empty or the end is near.
    bool wantsDecoder(int64_t leadFrames) const;

private:
    void goSilent(uint64_t cycle, int at);

    std::unique_ptr<AudioDecoder> decoder; // decoder thread only, once handed over
    AudioRing ring;
    Voice* const followed;               // read by the callback until this play begins
    std::shared_ptr<Voice> followedHold; // keeps it alive; the decoder thread drops it
    int64_t pushed = 0;                  // decoder thread only
    int64_t toSkip = 0;                  // decoder thread once handed over
    int64_t toSeek = 0;                  // the same

    std::atomic<int> stopFrames{0};
    std::atomic<uint64_t> fileGainRequest;
    std::atomic<bool> endClaimed{false};
    std::atomic<int64_t> consumedFrames{0};
    std::atomic<int64_t> starvedFrames{0};
    std::atomic<int64_t> totalFrames{-1};
    std::atomic<bool> decoded{false};
    std::atomic<bool> begunFlag{false};
    std::atomic<bool> silentFlag{false};
    std::atomic<bool> endedFlag{false};

    // Audio callback only.
    GainRamp fileGain;
    int lastStop = 0;
    float envelope = 1, fadeStep = 0;
    float heldGain = 1; // while fading: the lowest player gain since the stop
    bool hasBegun = false, isSilent = false;
    uint64_t silentCycle = 0;
    int silentAt = 0;
};
