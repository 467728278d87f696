// The sound-server recorder: parec on its own thread, and the measurements on a recording.
#include "support/recorder.h"

#include "support/suitesink.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTest>
#include <QThread>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <numbers>

namespace {
double steadyNs() {
    using namespace std::chrono;
    return double(duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count());
}

int64_t clampIndex(int64_t i, int64_t size) {
    return std::clamp<int64_t>(i, 0, size);
}
} // namespace

double Recording::level(double frequency, int64_t from, int64_t to) const {
    from = clampIndex(from, size());
    to = clampIndex(to, size());
    const int64_t n = to - from;
    if (n <= 0) return 0;
    const double w = 2 * std::numbers::pi * frequency / rate;
    const double coeff = 2 * std::cos(w);
    double s1 = 0, s2 = 0;
    for (int64_t i = from; i < to; ++i) {
        const double s0 = data[size_t(i)] + coeff * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    const double re = s1 - s2 * std::cos(w);
    const double im = s2 * std::sin(w);
    return 2 * std::sqrt(re * re + im * im) / double(n);
}

std::vector<double> Recording::levels(double frequency, int64_t from, int64_t to,
                                      int windowMs) const {
    std::vector<double> out;
    const int64_t step = std::max<int64_t>(1, int64_t(windowMs) * rate / 1000);
    to = std::min(to, size()); // past the recording's end a window would read as silence
    for (int64_t i = from; i + step <= to; i += step)
        out.push_back(level(frequency, i, i + step));
    return out;
}

double Recording::steadyLevel(double frequency, int64_t from, int64_t to, int windowMs) const {
    return steadyLevel(std::vector<double>{frequency}, from, to, windowMs);
}

double Recording::steadyLevel(const std::vector<double>& frequencies, int64_t from, int64_t to,
                              int windowMs) const {
    // Such a span lies between two moments of a fast or busy run, and reading it as silence
    // would fail a check for a tone and pass one for its absence.
    const int64_t span = clampIndex(to, size()) - clampIndex(from, size());
    if (span < ms(windowMs)) {
        qWarning("a steady level asked for %.1f ms of recording, less than its %d ms window",
                 Recorder::toMs(span), windowMs);
        return std::numeric_limits<double>::quiet_NaN();
    }
    std::vector<double> v;
    for (double frequency : frequencies) {
        const std::vector<double> each = levels(frequency, from, to, windowMs);
        v.resize(each.size());
        for (size_t i = 0; i < each.size(); ++i)
            v[i] = std::max(v[i], each[i]);
    }
    if (v.empty()) return 0;
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    return v[v.size() / 2];
}

double Recording::rms(int64_t from, int64_t to) const {
    from = clampIndex(from, size());
    to = clampIndex(to, size());
    if (to <= from) return 0;
    double sum = 0;
    for (int64_t i = from; i < to; ++i)
        sum += double(data[size_t(i)]) * data[size_t(i)];
    return std::sqrt(sum / double(to - from));
}

int64_t Recording::onset(int64_t from, double threshold) const {
    for (int64_t i = clampIndex(from, size()); i < size(); ++i)
        if (std::abs(data[size_t(i)]) > threshold) return i;
    return -1;
}

int64_t Recording::toneOnset(double frequency, int64_t from, double threshold) const {
    const int64_t window = rate / 100;
    for (int64_t i = clampIndex(from, size()); i + window <= size(); i += window / 4)
        if (level(frequency, i, i + window) >= threshold) return i;
    return -1;
}

int64_t Recording::lastSound(int64_t from, int64_t to, double threshold) const {
    from = clampIndex(from, size());
    for (int64_t i = clampIndex(to, size()) - 1; i >= from; --i)
        if (std::abs(data[size_t(i)]) > threshold) return i;
    return -1;
}

std::vector<Recording::Gap> Recording::gaps(int64_t from, int64_t to, double minMs,
                                            double threshold) const {
    std::vector<Gap> out;
    from = clampIndex(from, size());
    to = clampIndex(to, size());
    int64_t lastLoud = -1;
    for (int64_t i = from; i < to; ++i) {
        if (std::abs(data[size_t(i)]) <= threshold) continue;
        if (lastLoud >= 0 && i - lastLoud - 1 >= int64_t(minMs * rate / 1000.0))
            out.push_back({lastLoud + 1, i});
        lastLoud = i;
    }
    return out;
}

std::vector<Recording::Gap> Recording::gapsAtJoins(const std::vector<int64_t>& onsets,
                                                   double minMs) const {
    std::vector<Gap> out;
    for (int64_t onset : onsets)
        for (const Gap& gap :
             gaps(onset - Recorder::toFrames(100), onset + Recorder::toFrames(50), minMs))
            out.push_back(gap);
    return out;
}

double Recording::heardMs(int64_t from, int64_t to) const {
    double heard = Recorder::toMs(to - from);
    for (const Gap& gap : gaps(from, to, 1.0))
        heard -= gap.ms();
    return heard;
}

Recorder::Recorder() = default;

Recorder::~Recorder() {
    stop();
}

bool Recorder::start() {
    if (thread) return flowing;
    stopping = false;
    thread = QThread::create([this] { run(); });
    thread->start();
    QElapsedTimer timer;
    timer.start();
    while (!flowing && !failed && timer.elapsed() < 5000)
        QThread::msleep(2);
    return flowing;
}

void Recorder::stop() {
    if (!thread) return;
    stopping = true;
    thread->wait();
    delete thread;
    thread = nullptr;
}

void Recorder::run() {
    QProcess parec;
    const auto startParec = [&parec] {
        parec.start("parec", {"-d", SuiteSink::current() + ".monitor", "--raw", "--format=s16le",
                              "--rate=44100", "--channels=2", "--latency-msec=5"});
        return parec.waitForStarted(5000);
    };
    if (!startParec()) {
        failed = true;
        return;
    }
    // A sound server that many suites connect to at once refuses some: parec ends before its
    // first samples and is started again.
    for (int retries = 0;
         retries < 5 && !parec.waitForReadyRead(300) && parec.state() == QProcess::NotRunning;
         ++retries) {
        QThread::msleep(100);
        if (!startParec()) break;
    }
    QByteArray pending;
    while (!stopping && parec.state() == QProcess::Running) {
        if (!parec.waitForReadyRead(20)) continue;
        const double arrived = steadyNs();
        pending += parec.readAllStandardOutput();
        const qsizetype frameCount = pending.size() / 4;
        if (frameCount == 0) continue;
        const auto* s = reinterpret_cast<const int16_t*>(pending.constData());
        std::lock_guard lock(mutex);
        for (qsizetype i = 0; i < frameCount; ++i)
            data.push_back(float((int(s[2 * i]) + int(s[2 * i + 1])) / 65536.0));
        pending.remove(0, frameCount * 4);
        // Data cannot arrive before it was played, so the earliest estimate is the best.
        const double origin = arrived - double(data.size()) * 1e9 / Recording::rate;
        if (!haveOrigin || origin < originNs) originNs = origin;
        haveOrigin = true;
        flowing = true;
    }
    if (parec.state() != QProcess::Running) failed = true;
    parec.kill();
    parec.waitForFinished(2000);
}

int64_t Recorder::frames() const {
    std::lock_guard lock(mutex);
    return int64_t(data.size());
}

int64_t Recorder::now() const {
    std::lock_guard lock(mutex);
    if (!haveOrigin) return 0;
    return int64_t((steadyNs() - originNs) * Recording::rate / 1e9);
}

Recording Recorder::recording() const {
    std::lock_guard lock(mutex);
    return Recording(data);
}

Recording recordedUntil(Recorder& rec, int extraMs) {
    const int64_t until = rec.now() + ms(extraMs);
    if (!QTest::qWaitFor([&] { return rec.frames() > until; }, 10000))
        qWarning("the recording stalled");
    return rec.recording();
}

QString levelsText(const Recording& r, double frequency, int64_t from, int64_t to, bool inDb) {
    QString text;
    for (double level : r.levels(frequency, from, to, 100))
        text += (inDb ? QString::number(20 * std::log10(level), 'f', 1)
                      : QString::number(level, 'f', 3)) +
                ' ';
    return text;
}
