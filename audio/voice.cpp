// One play of a file: decoding into its ring on the decoder thread, and its share of the mix,
// with the file gain and the fade, in the audio callback.
#include "audio/voice.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

void GainRamp::moveTo(float to, int frames) {
    target = to;
    if (frames <= 0 || gain <= 0 || to <= 0) {
        gain = to;
        left = 0;
        return;
    }
    left = frames;
    factor = std::pow(to / gain, 1.0f / float(frames));
}

double boundedDb(double db, double maxDb) {
    return std::isfinite(db) ? std::clamp(db, gainFloorDb, maxDb) : 0.0;
}

uint64_t packGain(double db, double maxDb, int rampFrames) {
    const float gain = float(std::pow(10.0, boundedDb(db, maxDb) / 20.0));
    uint32_t bits = 0;
    std::memcpy(&bits, &gain, sizeof bits);
    return uint64_t(bits) << 32 | uint32_t(std::max(0, rampFrames));
}

void GainRamp::take(uint64_t request) {
    if (request == taken) return;
    taken = request;
    const uint32_t bits = uint32_t(request >> 32);
    float to = 1;
    std::memcpy(&to, &bits, sizeof to);
    moveTo(to, int(uint32_t(request)));
}

Voice::Voice(std::unique_ptr<AudioDecoder> decoder, QString path, int ringFrames, double fileDb,
             PlayInfo info, bool notify, std::shared_ptr<Voice> follows)
    : path(std::move(path)), info(std::move(info)), notify(notify), decoder(std::move(decoder)),
      ring(ringFrames), followed(follows.get()), followedHold(std::move(follows)),
      fileGainRequest(packGain(fileDb, fileGainCapDb, 0)) {
    fileGain.take(fileGainRequest.load());
}

void Voice::stop(int frames) {
    ASSERT_AUDIO_THREAD(Gui);
    const int now = stopFrames.load(std::memory_order_relaxed);
    // A cut during a fade shortens it; a fade never lengthens a cut.
    if (now == 0 || frames < now) stopFrames.store(std::max(1, frames), std::memory_order_relaxed);
}

void Voice::setFileGain(double db, int rampFrames) {
    ASSERT_AUDIO_THREAD(Gui);
    fileGainRequest.store(packGain(db, fileGainCapDb, rampFrames), std::memory_order_relaxed);
}

int64_t Voice::remaining() const {
    const int64_t total = totalFrames.load(std::memory_order_acquire);
    return total < 0 ? -1 : std::max<int64_t>(0, total - consumed());
}

bool Voice::needsData(int minFrames) const {
    ASSERT_AUDIO_THREAD(Decoder);
    return !decoded.load(std::memory_order_relaxed) && !silent() && ring.space() >= minFrames;
}

bool Voice::decode(float* chunk, int chunkFrames, QString& error) {
    ASSERT_AUDIO_THREAD(Decoder);
    if (decoded.load(std::memory_order_relaxed) || silent()) return false;
    if (!decoder) {
        // Played again without a new Open: this play reads the file on its own.
        QString cause;
        decoder = AudioDecoder::open(path, cause, AudioDecoder::LengthMode::Quick);
        if (!decoder) {
            error = cause;
            finish();
            return true;
        }
    }
    if (toSeek > 0 && !decoder->seekTo(toSeek)) toSkip = toSeek;
    toSeek = 0;
    while (toSkip > 0) {
        const int got = decoder->read(chunk, int(std::min<int64_t>(toSkip, chunkFrames)));
        if (got <= 0) break; // the end or a failure: the read below tells which
        toSkip -= got;
    }
    toSkip = 0;
    const int room = int(std::min<int64_t>(ring.space(), chunkFrames));
    if (room <= 0) return false;
    const int got = decoder->read(chunk, room);
    if (got < 0) {
        error = decoder->error();
        finish();
        return true;
    }
    ring.push(chunk, got);
    pushed += got;
    if (got < room || decoder->finished()) finish();
    return true;
}

void Voice::finish() {
    ASSERT_AUDIO_THREAD(Decoder);
    totalFrames.store(pushed, std::memory_order_release);
    decoded.store(true, std::memory_order_release);
}

void Voice::dropFollowed() {
    ASSERT_AUDIO_THREAD(Decoder);
    if (followedHold && (begun() || silent())) followedHold.reset();
}

bool Voice::wantsDecoder(int64_t leadFrames) const {
    ASSERT_AUDIO_THREAD(Callback);
    if (isSilent) return false;
    if (!decoded.load(std::memory_order_relaxed)) return ring.queued() * 2 < ring.size();
    return !endedFlag.load(std::memory_order_relaxed) &&
           totalFrames.load(std::memory_order_relaxed) -
                   consumedFrames.load(std::memory_order_relaxed) <=
               leadFrames;
}

void Voice::goSilent(uint64_t cycle, int at) {
    isSilent = true;
    silentCycle = cycle;
    silentAt = at;
    silentFlag.store(true, std::memory_order_release);
}

void Voice::mix(float* out, const float* gains, int frames, float* scratch, uint64_t cycle) {
    ASSERT_AUDIO_THREAD(Callback);
    if (isSilent || silent()) {
        isSilent = true;
        return;
    }
    const int stop = stopFrames.load(std::memory_order_relaxed);
    int from = 0;
    if (!hasBegun) {
        if (stop != 0) return goSilent(cycle, 0); // stopped before it sounded
        if (followed && !followed->silent()) return;
        // Both run on this thread: the play before stopped sounding in this very callback.
        if (followed && followed->isSilent && followed->silentCycle == cycle)
            from = followed->silentAt;
    }
    fileGain.take(fileGainRequest.load(std::memory_order_relaxed));
    if (stop != lastStop) {
        if (lastStop == 0) heldGain = std::numeric_limits<float>::max();
        lastStop = stop;
        fadeStep = envelope / float(stop);
    }
    // Read before taking frames: once all is decoded, an empty ring means the play is over.
    const bool allDecoded = decoded.load(std::memory_order_acquire);
    const int n = ring.pop(scratch, frames - from);
    if (hasBegun && !allDecoded && n < frames - from)
        starvedFrames.fetch_add(frames - from - n, std::memory_order_relaxed);
    float* o = out + 2 * from;
    const float* g = gains + from;
    int i = 0;
    for (; i < n; ++i) {
        float player = g[i];
        if (lastStop != 0) {
            envelope -= fadeStep;
            if (envelope <= 0) {
                envelope = 0;
                break;
            }
            // A fade falls from the level it was heard at: the ducking that returns once the
            // title above has stopped too must not lift it first.
            heldGain = std::min(heldGain, player);
            player = heldGain;
        }
        const float gain = player * fileGain.next() * envelope;
        o[2 * i] += scratch[2 * i] * gain;
        o[2 * i + 1] += scratch[2 * i + 1] * gain;
    }
    consumedFrames.store(consumedFrames.load(std::memory_order_relaxed) + n,
                         std::memory_order_release);
    if (n > 0 && !hasBegun) {
        hasBegun = true;
        begunFlag.store(true, std::memory_order_release);
    }
    if (lastStop != 0 && envelope <= 0)
        goSilent(cycle, from + i);
    else if (allDecoded && ring.queued() == 0)
        goSilent(cycle, from + n);
}
