// Loudness measurement: the file decoded to the players' output format and fed to libebur128,
// one file at a time on a low-priority thread whose results come back to the meter's thread.
#include "audio/loudnessmeter.h"

#include "audio/decode/audiodecoder.h"
#include "platform/postback.h"
#include "platform/threads.h"

#include <ebur128.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cmath>
#include <vector>

namespace {
constexpr int chunkFrames = 4096;

QString tr(const char* text) {
    return QString::fromUtf8(text);
}

struct StateDeleter {
    void operator()(ebur128_state* st) const { ebur128_destroy(&st); }
};
} // namespace

std::optional<Loudness> measureLoudness(const QString& path, QString& cause,
                                        const std::atomic<bool>* cancelled) {
    const std::unique_ptr<AudioDecoder> decoder = AudioDecoder::open(path, cause);
    if (!decoder) return std::nullopt;
    // The histogram keeps memory flat however long the file is.
    std::unique_ptr<ebur128_state, StateDeleter> st(
        ebur128_init(AudioDecoder::outChannels, AudioDecoder::outRate,
                     EBUR128_MODE_I | EBUR128_MODE_TRUE_PEAK | EBUR128_MODE_HISTOGRAM));
    if (!st) {
        cause = tr("die Lautheitsmessung kann nicht beginnen (zu wenig Speicher)");
        return std::nullopt;
    }
    std::vector<float> chunk(size_t(chunkFrames) * AudioDecoder::outChannels);
    for (;;) {
        if (cancelled && cancelled->load(std::memory_order_relaxed)) {
            cause = tr("die Messung wurde abgebrochen");
            return std::nullopt;
        }
        const int got = decoder->read(chunk.data(), chunkFrames);
        if (got < 0) {
            cause = decoder->error();
            return std::nullopt;
        }
        if (got > 0) ebur128_add_frames_float(st.get(), chunk.data(), size_t(got));
        if (got == 0 || decoder->finished()) break;
    }
    Loudness result;
    if (ebur128_loudness_global(st.get(), &result.integratedLufs) != EBUR128_SUCCESS)
        result.integratedLufs = -HUGE_VAL;
    double peak = 0;
    for (unsigned channel = 0; channel < AudioDecoder::outChannels; ++channel) {
        double p = 0;
        if (ebur128_true_peak(st.get(), channel, &p) == EBUR128_SUCCESS) peak = std::max(peak, p);
    }
    result.truePeakDb = peak > 0 ? 20 * std::log10(peak) : -HUGE_VAL;
    return result;
}

LoudnessMeter::LoudnessMeter(QObject* parent) : QObject(parent) {}

LoudnessMeter::~LoudnessMeter() {
    // Not waited for here: a file on a stalled stick would hold up the window's end for good.
    cancelled->store(true);
}

void LoudnessMeter::request(const QString& path, bool urgent) {
    if (path == running) return;
    if (waitingSet.contains(path)) {
        if (!urgent) return;
        waiting.erase(std::find(waiting.begin(), waiting.end(), path));
    }
    waitingSet.insert(path);
    if (urgent)
        waiting.push_front(path);
    else
        waiting.push_back(path);
    startNext();
}

bool LoudnessMeter::idle() const {
    return running.isEmpty() && waiting.empty();
}

void LoudnessMeter::startNext() {
    if (!running.isEmpty() || waiting.empty()) return;
    running = waiting.front();
    waiting.pop_front();
    waitingSet.remove(running);
    startThread("Lautheit messen", [back = back, path = running, cancelled = cancelled] {
        // A list of a thousand songs is measured once, in the background, for hours if need
        // be; it must never keep a player's decoder from the processor.
        setpriority(PRIO_PROCESS, gettid(), 10);
        const FileStamp stamp = FileStamp::of(path);
        QString cause;
        const std::optional<Loudness> loudness = measureLoudness(path, cause, cancelled.get());
        if (cancelled->load()) return;
        back.post([path, stamp, loudness, cause](LoudnessMeter& meter) {
            meter.running.clear();
            if (loudness)
                emit meter.measured(path, stamp, *loudness);
            else
                emit meter.failed(path, stamp, cause);
            meter.startNext();
        });
    });
}
