// Records what the private sound server really played (the null sink's monitor, via parec)
// and measures it: the level of a tone over time, RMS, onsets and silent gaps.
//
//   Recorder rec;
//   QVERIFY(rec.start());                 // returns once samples flow
//   const int64_t t0 = rec.now();          // frame index of "now" in the recording
//   player.Play();
//   QTRY_VERIFY(rec.frames() > t0 + rec.toFrames(600));
//   const Recording r = rec.recording();   // a snapshot; recording goes on
//   QVERIFY(r.level(440, t0, r.size()) > 0.3);
//
// Times are frame indices at 44100 Hz (one frame = one sample per channel); toFrames/toMs
// convert. Levels are the peak amplitude of a sine (0..1, full scale 1), so a tone made
// with amplitude 0.5 and played at volume 500 reads about 0.25.
#pragma once

#include <QString>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

class QThread;

// A recorded stretch of sound, mixed down to mono, with the measurements.
class Recording {
public:
    static constexpr int rate = 44100;

    Recording() = default;
    explicit Recording(std::vector<float> samples) : data(std::move(samples)) {}

    int64_t size() const { return int64_t(data.size()); }
    const std::vector<float>& samples() const { return data; }

    // Peak amplitude of the sine at `frequency` within [from, to) (Goertzel).
    double level(double frequency, int64_t from, int64_t to) const;
    // The same level for consecutive windows of `windowMs`, starting at `from`, as far as
    // the recording goes.
    std::vector<double> levels(double frequency, int64_t from, int64_t to, int windowMs) const;
    // Median of the window levels within [from, to): the tone's steady level, which a single
    // glitch does not drag down. A window of whole periods reads a tone exactly (440 Hz has 22
    // in 50 ms, 8.8 in 20 ms). A span (of what was recorded) shorter than one window is
    // warned about and reads NaN, which fails every check.
    double steadyLevel(double frequency, int64_t from, int64_t to, int windowMs = 20) const;
    // The same for whichever of `frequencies` sounds loudest in each window: the level of a
    // list whose songs change within [from, to).
    double steadyLevel(const std::vector<double>& frequencies, int64_t from, int64_t to,
                       int windowMs = 20) const;
    // Root mean square of the samples within [from, to).
    double rms(int64_t from, int64_t to) const;
    // First frame at or after `from` whose magnitude exceeds `threshold`; -1 if none.
    int64_t onset(int64_t from = 0, double threshold = 0.01) const;
    // First frame at or after `from` where the tone at `frequency` reaches `threshold` in a
    // 10 ms window (start of the first such window); -1 if none. Tells two tones apart.
    int64_t toneOnset(double frequency, int64_t from = 0, double threshold = 0.05) const;
    // Last frame before `to` whose magnitude exceeds `threshold`; -1 if none.
    int64_t lastSound(int64_t from, int64_t to, double threshold = 0.01) const;

    struct Gap {
        int64_t start; // first silent frame
        int64_t end;   // first frame that sounds again
        double ms() const { return double(end - start) * 1000.0 / rate; }
    };
    // Silent stretches (every sample's magnitude at most `threshold`) of at least `minMs`
    // between sound within [from, to); silence before the first and after the last sound
    // does not count.
    std::vector<Gap> gaps(int64_t from, int64_t to, double minMs = 1.0,
                          double threshold = 0.01) const;
    // Gaps of at least `minMs` at the joins: from 100 ms before to 50 ms after each onset of a
    // sound that follows another. A dropout elsewhere is the sound server's on a busy machine.
    std::vector<Gap> gapsAtJoins(const std::vector<int64_t>& onsets, double minMs = 5.0) const;
    // Milliseconds of sound within [from, to], dropouts left out: how long a file was heard.
    double heardMs(int64_t from, int64_t to) const;

private:
    std::vector<float> data;
};

// Frames of `value` milliseconds in a recording.
constexpr int64_t ms(double value) {
    return int64_t(value * Recording::rate / 1000.0);
}

// Records the monitor of the sink the process plays on (the suite's own, see SuiteSink) from
// start() until stop() or destruction, on its own thread, so a blocked GUI thread loses nothing.
class Recorder {
public:
    Recorder();
    ~Recorder();

    // Starts parec; true once the first samples have arrived (within 5 s).
    bool start();
    void stop();

    // Frames recorded so far.
    int64_t frames() const;
    // Frame index in the recording that corresponds to the present moment (estimated from
    // the arrival times of the data; accurate to a few milliseconds).
    int64_t now() const;
    // Copy of everything recorded so far.
    Recording recording() const;

    static int64_t toFrames(double milliseconds) { return ms(milliseconds); }
    static double toMs(int64_t frames) { return double(frames) * 1000.0 / Recording::rate; }

private:
    void run();

    mutable std::mutex mutex;
    std::vector<float> data;
    double originNs = 0; // steady-clock time of frame 0
    bool haveOrigin = false;
    std::atomic<bool> stopping{false};
    std::atomic<bool> flowing{false};
    std::atomic<bool> failed{false};
    QThread* thread = nullptr;
};

// Lets the recording run `extraMs` past the present moment, then takes it.
Recording recordedUntil(Recorder& rec, int extraMs);

// The tone's level in each 100 ms within [from, to), as text for a failed check's message: in
// dB with one decimal where `inDb`, else as the level with three.
QString levelsText(const Recording& r, double frequency, int64_t from, int64_t to,
                   bool inDb = false);
