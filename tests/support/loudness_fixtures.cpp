// Loudness fixtures: the tones through the shared tone maker, the burst tone written sample by
// sample and encoded with lame, and the recording measured with libebur128.
#include "support/loudness_fixtures.h"

#include "support/recorder.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <ebur128.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace {
// Writes `mono` to both channels of a 16-bit WAV and encodes it as the tone fixtures are.
ToneFile encode(const QString& name, const std::vector<float>& mono) {
    const QString wav = QDir(fixtureFolder()).filePath(name + ".wav");
    const QString mp3 = QDir(fixtureFolder()).filePath(name + ".mp3");
    const ToneFile file{mp3, int64_t(mono.size()), 44100, 2};
    if (QFile::exists(mp3)) return file;
    SF_INFO info{};
    info.samplerate = 44100;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* out = sf_open(QFile::encodeName(wav).constData(), SFM_WRITE, &info);
    if (!out) qFatal("cannot write %s", qPrintable(wav));
    std::vector<float> stereo(mono.size() * 2);
    for (size_t i = 0; i < mono.size(); ++i)
        stereo[2 * i] = stereo[2 * i + 1] = mono[i];
    sf_writef_float(out, stereo.data(), sf_count_t(mono.size()));
    sf_close(out);
    QProcess lame;
    lame.setProcessChannelMode(QProcess::MergedChannels);
    lame.start("lame", {"--quiet", "-m", "j", "-b", "192", wav, mp3});
    if (!lame.waitForFinished(60000) || lame.exitCode() != 0)
        qFatal("lame failed: %s", lame.readAll().constData());
    QFile::remove(wav);
    return file;
}
} // namespace

ToneFile loudnessTone(double lufs, int durationMs) {
    ToneSpec spec;
    spec.frequency = 1000;
    spec.durationMs = durationMs;
    spec.amplitude = std::pow(10.0, lufs / 20);
    spec.bitrate = 192;
    return toneFile(spec);
}

ToneFile burstTone(int durationMs) {
    const int rate = 44100;
    std::vector<float> mono(size_t(int64_t(durationMs) * rate / 1000));
    const double quiet = std::pow(10.0, -30.0 / 20);
    const double loud = std::pow(10.0, -6.0 / 20);
    const int burst = rate / 200; // 5 ms under a Hann window, so the encoder keeps its peak
    for (size_t i = 0; i < mono.size(); ++i) {
        const double phase = 2 * std::numbers::pi * 1000 * double(i) / rate;
        const int inSecond = int(i % rate) - rate / 2;
        double amplitude = quiet;
        if (inSecond >= 0 && inSecond < burst)
            amplitude = std::max(
                quiet, loud * 0.5 * (1 - std::cos(2 * std::numbers::pi * inSecond / burst)));
        mono[i] = float(amplitude * std::sin(phase));
    }
    return encode(QString("bursts_%1ms").arg(durationMs), mono);
}

ToneFile silentFile(int durationMs) {
    return encode(QString("silence_%1ms").arg(durationMs),
                  std::vector<float>(size_t(int64_t(durationMs) * 44100 / 1000)));
}

double recordedLoudness(const Recording& r, int64_t from, int64_t to) {
    from = std::clamp<int64_t>(from, 0, r.size());
    to = std::clamp<int64_t>(to, from, r.size());
    ebur128_state* st = ebur128_init(2, Recording::rate, EBUR128_MODE_M);
    const int64_t hop = Recording::rate / 10;
    std::vector<float> stereo(size_t(hop) * 2);
    std::vector<double> momentary;
    for (int64_t at = from; at + hop <= to; at += hop) {
        for (int64_t i = 0; i < hop; ++i)
            stereo[size_t(i) * 2] = stereo[size_t(i) * 2 + 1] = r.samples()[size_t(at + i)];
        ebur128_add_frames_float(st, stereo.data(), size_t(hop));
        double lufs = -HUGE_VAL;
        if (at + hop - from >= 4 * hop && ebur128_loudness_momentary(st, &lufs) == EBUR128_SUCCESS)
            momentary.push_back(lufs);
    }
    ebur128_destroy(&st);
    if (momentary.empty()) return -HUGE_VAL;
    std::nth_element(momentary.begin(), momentary.begin() + momentary.size() / 2, momentary.end());
    return momentary[momentary.size() / 2];
}

double recordedPeakDb(const Recording& r, int64_t from, int64_t to) {
    float peak = 0;
    for (int64_t i = std::max<int64_t>(0, from); i < std::min(to, r.size()); ++i)
        peak = std::max(peak, std::abs(r.samples()[size_t(i)]));
    return peak > 0 ? 20 * std::log10(peak) : -HUGE_VAL;
}
