// Start latency of a single title through the real window: from the click on Play to the
// first sample at the sound server's monitor, median of 20, beside the bare player's latency
// for the same file in the same run; then the dropouts of fanfares played with every core busy.
#include "app/musik.h"
#include "audio/mediaplayer.h"
#include "corestalls.h"
#include "measure.h"
#include "recording.h"
#include "support/audio_fixtures.h"
#include "support/engine_support.h"
#include "windowbench.h"

#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {
// Runs `start` 20 times; each time measures from just before it to the first sound heard,
// then `stop`s and lets the silence settle.
std::vector<double> latencies(Recorder& rec, const std::function<void()>& start,
                              const std::function<void()>& stop) {
    std::vector<double> result;
    for (int i = 0; i < 20; ++i) {
        const int64_t before = rec.now();
        start();
        const int64_t until = rec.now() + Recorder::toFrames(400);
        if (!QTest::qWaitFor([&] { return rec.frames() > until; }, 10000)) break;
        const Recording r = rec.recording();
        stop();
        const int64_t onset = r.onset(before);
        if (onset >= 0) result.push_back(Recorder::toMs(onset - before));
        QTest::qWait(150);
    }
    return result;
}

// Five 6 s fanfares one after the other through the window with a busy loop on every core:
// the silences of more than 1 ms within each, at the monitor, and how many fanfares were heard.
struct Dropouts {
    int gaps = 0;
    int gapsAtStalls = 0; // of them, those that end as a core comes back from a stall
    int heard = 0;
    double longestMs = 0;
    CoreStalls::Figures stalls; // the machine's share of the gaps: cores it did not get
};

Dropouts loadedDropouts(Recorder& rec, TfrmMusik& frm) {
    constexpr int fanfares = 5;
    constexpr int fanfareMs = 6000;
    ToneSpec spec;
    spec.frequency = 880;
    spec.durationMs = fanfareMs;
    frm.SiegerFileName = toneFile(spec).path;
    Dropouts result;
    std::vector<int64_t> gapEndsNs;
    const BusyLoops busy;
    CoreStalls stalls;
    for (int i = 0; i < fanfares; ++i) {
        const int64_t before = rec.now();
        QTest::mouseClick(frm.btnPlaySieger, Qt::LeftButton);
        const int64_t until = before + Recorder::toFrames(fanfareMs + 500);
        if (!QTest::qWaitFor([&] { return rec.frames() > until; }, fanfareMs + 10000)) break;
        const Recording r = rec.recording();
        if (r.onset(before) < 0) continue;
        ++result.heard;
        for (const Recording::Gap& g : r.gaps(before, until, 1.0)) {
            ++result.gaps;
            gapEndsNs.push_back(frameSteadyNs(rec, g.end));
            result.longestMs = std::max(result.longestMs, g.ms());
        }
    }
    result.stalls = stalls.stop();
    result.gapsAtStalls = result.stalls.nearStallEnds(gapEndsNs);
    return result;
}
} // namespace

int main(int argc, char** argv) {
    Application app(argc, argv);
    WindowBench bench;
    if (!bench.record()) return 1;
    Recorder& rec = bench.rec;
    const ToneFile file = halfMinuteTone(1000);
    const auto mainWindow = bench.showWindow(fanfareAtFullVolume(file));
    TfrmMusik& frm = *mainWindow;
    const std::vector<double> window = latencies(
        rec, [&] { QTest::mouseClick(frm.btnPlaySieger, Qt::LeftButton); },
        [&] { QTest::mouseClick(frm.btnStopSiegerf, Qt::LeftButton); });

    MediaPlayer bare;
    const std::vector<double> player = latencies(
        rec,
        [&] {
            bare.FileName = file.path;
            bare.Open();
            bare.Play();
        },
        [&] { bare.Close(); });

    if (window.size() < 20 || player.size() < 20) {
        std::fprintf(stderr, "too few onsets heard: %zu, %zu\n", window.size(), player.size());
        return 1;
    }
    std::printf("RESULT singles_start_latency_ms_median %.1f ms click on Play to the first sample "
                "at the monitor, median of 20 (bare player Open+Play: %.1f ms)\n",
                median(window), median(player));
    std::printf("RESULT singles_start_latency_ms_max %.1f ms worst of the same 20 clicks\n",
                *std::max_element(window.begin(), window.end()));

    const Dropouts loaded = loadedDropouts(rec, frm);
    if (loaded.heard < 5) {
        std::fprintf(stderr, "only %d of 5 fanfares heard under load\n", loaded.heard);
        return 1;
    }
    std::printf(
        "RESULT singles_dropouts_loaded %d gaps longer than 1 ms in 30 s of fanfares (five of "
        "6 s) with a busy loop on every core, the longest %.2f ms (goal 0)\n",
        loaded.gaps, loaded.longestMs);
    std::printf("RESULT singles_loaded_core_stalls %zu times a core ran nothing for 30 ms or more "
                "during the same 30 s, the longest %.0f ms; %.0f ms withheld by the hypervisor "
                "in all (0 on a machine of its own)\n",
                loaded.stalls.stalls.size(), loaded.stalls.longestMs(), loaded.stalls.stolenMs);
    std::printf("RESULT singles_dropouts_loaded_at_stalls %d of the %d gaps end within 15 ms of a "
                "core's return from such a stall (the sound server's threads on it stalled too)\n",
                loaded.gapsAtStalls, loaded.gaps);
    return 0;
}
