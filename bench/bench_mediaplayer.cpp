// Measures the media player: start latency at the monitor, the gap when one song follows
// another, CPU against mpg123, Open time of large files, memory with both players playing long
// files, and length exactness.
#include "audio/mediaplayer.h"
#include "measure.h"
#include "platform/files.h"
#include "recording.h"
#include "support/audio_fixtures.h"
#include "support/format_fixtures.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <sys/resource.h>
#include <vector>

namespace {
double residentMb() {
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024;
    return -1;
}

bool playToEnd(MediaPlayer& player, int extraMs = 0) {
    QSignalSpy notices(&player, &MediaPlayer::OnNotify);
    player.Play();
    const bool ended = notices.wait(player.Length() + 10000);
    QTest::qWait(extraMs);
    return ended;
}

void rssTwoPlayers() {
    ToneSpec a, b;
    a.durationMs = b.durationMs = 60000;
    b.frequency = 660;
    const ToneFile longA = repeatedToneFile(a, 75);
    const ToneFile longB = repeatedToneFile(b, 75);
    MediaPlayer first, second;
    first.FileName = longA.path;
    second.FileName = longB.path;
    first.Open();
    second.Open();
    first.Play();
    second.Play();
    QTest::qWait(3000);
    std::printf("RESULT rss_mb_two_players %.1f MB resident set, both players playing 75-minute "
                "files (goal < 80)\n",
                residentMb());
    first.Close();
    second.Close();
}

void lengthExactness() {
    int worst = 0;
    int count = 0;
    MediaPlayer player;
    for (int rate : {32000, 44100, 48000})
        for (int channels : {1, 2})
            for (Encoding encoding : {Encoding::Cbr, Encoding::Vbr, Encoding::Abr})
                for (bool tag : {true, false})
                    for (int ms : {333, 1000, 2417}) {
                        ToneSpec spec;
                        spec.sampleRate = rate;
                        spec.channels = channels;
                        spec.encoding = encoding;
                        spec.lameTag = tag;
                        spec.durationMs = ms;
                        const ToneFile file = toneFile(spec);
                        player.FileName = file.path;
                        player.Open();
                        worst = std::max(worst, std::abs(player.Length() - file.lengthMs()));
                        ++count;
                    }
    for (Format format : allFormats())
        for (int rate : {44100, 48000})
            for (int channels : {1, 2})
                for (int ms : {333, 1000, 2417}) {
                    if (format == Format::Mp3) continue; // above, in every encoding
                    FormatTone wanted;
                    wanted.format = format;
                    wanted.sampleRate = rate;
                    wanted.channels = channels;
                    wanted.durationMs = ms;
                    wanted.extraSamples = 30;
                    const ToneFile file = formatFile(wanted);
                    player.FileName = file.path;
                    player.Open();
                    worst = std::max(worst, std::abs(player.Length() - file.lengthMs()));
                    ++count;
                }
    std::printf("RESULT length_error_ms_max %d ms largest |Length - exact length| over %d "
                "fixtures of every format (goal 0)\n",
                worst, count);
}

void openTimes() {
    MediaPlayer player;
    player.FileName = toneFile({}).path;
    player.Open(); // the device opens once, outside the measurement
    for (bool tag : {true, false}) {
        ToneSpec spec;
        spec.durationMs = 262000; // 10 MB at 320 kbit/s
        spec.bitrate = 320;
        spec.lameTag = tag;
        const ToneFile file = toneFile(spec);
        std::vector<double> times;
        for (int i = 0; i < 7; ++i) {
            player.FileName = file.path;
            QElapsedTimer t;
            t.start();
            player.Open();
            times.push_back(double(t.nsecsElapsed()) / 1e6);
        }
        std::printf("RESULT open_ms_10mb_%s %.2f ms Open of a %.1f MB file %s the LAME tag, "
                    "median of 7\n",
                    tag ? "tagged" : "untagged", median(times),
                    double(QFile(file.path).size()) / 1e6, tag ? "with" : "without");
    }
}

void startLatency(Recorder& rec) {
    ToneSpec spec;
    spec.frequency = 1000;
    spec.durationMs = 200;
    MediaPlayer player;
    player.FileName = toneFile(spec).path;
    std::vector<double> latencies;
    for (int i = 0; i < 20; ++i) {
        player.Open();
        QTest::qWait(50);
        const int64_t asked = rec.now();
        if (!playToEnd(player, 500)) continue; // the queued tail has sounded too
        const int64_t heard = rec.recording().onset(asked);
        if (heard >= 0) latencies.push_back(Recorder::toMs(heard - asked));
    }
    std::printf("RESULT start_latency_ms_median %.1f ms Play to first sample at the monitor, "
                "median of %zu (goal <= 30)\n",
                median(latencies), latencies.size());
}

// 21 songs in a row on one player, each started by the previous one's notice after a 5 MB
// copy, as the continuous player's handler does; the gap is the silence at each join.
void advanceGap(Recorder& rec) {
    const double frequencies[2] = {400, 1600};
    ToneFile songs[2];
    for (int i = 0; i < 2; ++i) {
        ToneSpec spec;
        spec.frequency = frequencies[i];
        spec.durationMs = 400;
        songs[i] = toneFile(spec);
    }
    QTemporaryDir dir;
    const QString ballast = dir.filePath("ballast.mp3");
    QFile file(ballast);
    if (!file.open(QIODevice::WriteOnly) || file.write(QByteArray(5 << 20, 'x')) != 5 << 20) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(ballast));
        return;
    }
    file.close();

    constexpr int count = 21;
    MediaPlayer player;
    player.FileName = songs[0].path;
    player.Open();
    int notices = 0;
    std::vector<double> handlerMs;
    QObject::connect(&player, &MediaPlayer::OnNotify, [&] {
        if (++notices >= count) return;
        QElapsedTimer handler;
        handler.start();
        player.Close();
        copyFile(ballast, dir.filePath("temp.mp3"));
        player.FileName = songs[notices % 2].path;
        player.Open();
        player.Play();
        handlerMs.push_back(double(handler.nsecsElapsed()) / 1e6);
    });
    QTest::qWait(100);
    const int64_t start = rec.now();
    player.Play();
    if (!QTest::qWaitFor([&] { return notices >= count; }, count * 400 + 20000))
        std::fprintf(stderr, "only %d of %d notices\n", notices, count);
    const int64_t until = rec.now() + Recorder::toFrames(500);
    if (!QTest::qWaitFor([&] { return rec.frames() > until; }, 5000))
        std::fprintf(stderr, "the recording stalled\n");
    const Recording r = rec.recording();

    std::vector<int64_t> onsets{r.toneOnset(frequencies[0], start)};
    for (int i = 1; i < count && onsets.back() >= 0; ++i)
        onsets.push_back(r.toneOnset(frequencies[i % 2], onsets.back() + Recorder::toFrames(150)));
    std::vector<double> gaps;
    for (size_t i = 1; i < onsets.size() && onsets[i] >= 0; ++i) {
        double silent = 0;
        for (const Recording::Gap& gap : r.gaps(onsets[i - 1] + Recorder::toFrames(100),
                                                onsets[i] + Recorder::toFrames(100), 0.5))
            silent += gap.ms();
        gaps.push_back(silent);
    }
    std::printf("RESULT player_advance_gap_ms_median %.1f ms silence where a song follows the "
                "last on one player, median of %zu advances (goal <= 5)\n",
                median(gaps), gaps.size());
    std::printf("RESULT player_advance_gap_ms_max %.1f ms the longest of those silences\n",
                gaps.empty() ? -1 : *std::max_element(gaps.begin(), gaps.end()));
    std::printf("RESULT player_advance_handler_ms_max %.1f ms the longest notice handler (close, "
                "5 MB copy, open, play), median %.1f ms\n",
                handlerMs.empty() ? -1 : *std::max_element(handlerMs.begin(), handlerMs.end()),
                median(handlerMs));
    for (size_t i = 0; i < gaps.size(); ++i)
        if (gaps[i] > 0) std::fprintf(stderr, "advance %zu: %.1f ms gap\n", i + 1, gaps[i]);
}

void cpuAgainstMpg123() {
    ToneSpec spec;
    spec.durationMs = 15000;
    spec.frequency = 523;
    const ToneFile file = toneFile(spec);
    MediaPlayer player;
    player.FileName = file.path;
    player.Open();
    const double ourStart = processCpuSeconds();
    playToEnd(player);
    const double ours = processCpuSeconds() - ourStart;

    const double theirs = mpg123CpuSeconds(file.path, spec.durationMs);
    std::printf("RESULT cpu_ratio_vs_mpg123 %.2f x CPU of our player per stream (%.3f s) over "
                "mpg123 -o pulse (%.3f s), same %d s file (goal <= 1.2)\n",
                theirs > 0 ? ours / theirs : -1, ours, theirs, spec.durationMs / 1000);
}
} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    rssTwoPlayers(); // first, before the recorder's buffer grows
    lengthExactness();
    openTimes();
    cpuAgainstMpg123();
    Recorder rec;
    if (!startRecording(rec)) return 1;
    startLatency(rec);
    advanceGap(rec);
    return 0;
}
