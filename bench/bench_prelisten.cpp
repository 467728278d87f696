// Pre-listening through the real window, heard at the sound server: the click on a slot's
// headphone button to the first sample, and a jump with the bar's slider to the sound of the
// new place, in a one-minute file and in a two-hour one without a length tag. The headphones
// are the default sink here (the arena's players on a sink of their own), so the recorder of
// the default sink hears them.
#include "app/families.h"
#include "app/musik.h"
#include "audio/mediaplayer.h"
#include "measure.h"
#include "prelisten/prelisten.h"
#include "prelisten/prelistenbar.h"
#include "recording.h"
#include "support/audio_fixtures.h"
#include "support/engine_support.h"
#include "windowbench.h"

#include <QFile>
#include <QPushButton>
#include <QTest>
#include <cstdio>
#include <functional>
#include <vector>

namespace {
constexpr double toneA = 440, toneB = 1320;

// An untagged MP3 of `minutesA` minutes of tone A, then `minutesB` of tone B: each place tells
// by its tone which side of the join a jump landed on.
QString twoTones(const ProgramFolder& folder, int minutesA, int minutesB, const QString& name) {
    ToneSpec a;
    a.frequency = toneA;
    a.durationMs = 30000;
    ToneSpec b = a;
    b.frequency = toneB;
    QFile first(repeatedToneFile(a, 2 * minutesA).path),
        second(repeatedToneFile(b, 2 * minutesB).path);
    QFile out(folder.file(name));
    if (!first.open(QIODevice::ReadOnly) || !second.open(QIODevice::ReadOnly) ||
        !out.open(QIODevice::WriteOnly))
        return {};
    out.write(first.readAll());
    out.write(second.readAll());
    return out.fileName();
}

// From just before `act` to the first sound of `tone` after it (of any sound for tone 0), in
// ms; -1 when none came.
double untilTone(Recorder& rec, double tone, const std::function<void()>& act) {
    const int64_t before = rec.now();
    act();
    const int64_t until = rec.now() + Recorder::toFrames(400);
    if (!QTest::qWaitFor([&] { return rec.frames() > until; }, 10000)) return -1;
    const Recording r = rec.recording();
    const int64_t onset = tone > 0 ? r.toneOnset(tone, before) : r.onset(before);
    return onset < 0 ? -1 : Recorder::toMs(onset - before);
}

// Clicks the slider where it means `ms`.
void clickSliderAt(JumpSlider* slider, int ms) {
    int x = 0;
    while (x < slider->width() - 1 && slider->valueAt(x) < ms)
        ++x;
    QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(x, slider->height() / 2));
}

// Ten jumps there and back across the join of a file's two tones.
std::vector<double> jumps(Recorder& rec, Prelisten& pre, const QString& path, int joinMs) {
    std::vector<double> result;
    pre.start(path);
    QTest::qWait(500);
    const int lengthMs = pre.player->Length();
    for (int i = 0; i < 10; ++i) {
        const bool toB = i % 2 == 0;
        // Well inside each side, and at a new place each time.
        const int target =
            toB ? joinMs + (lengthMs - joinMs) / 4 + i * 1000 : joinMs / 2 + i * 1000;
        const double ms =
            untilTone(rec, toB ? toneB : toneA, [&] { clickSliderAt(pre.bar->position, target); });
        if (ms >= 0) result.push_back(ms);
    }
    pre.stop();
    return result;
}
} // namespace

int main(int argc, char** argv) {
    Application app(argc, argv);
    WindowBench bench;
    if (!bench.record()) return 1;
    Recorder& rec = bench.rec;
    const QString headphones = MediaPlayer::defaultOutputDevice();
    ExtraSink arena("Halle");
    if (headphones.isEmpty() || !arena.loaded() ||
        !QTest::qWaitFor([] { return MediaPlayer::outputDevices().contains("Halle"); })) {
        std::fprintf(stderr, "no sinks to play on\n");
        return 1;
    }
    const ProgramFolder& folder = bench.folder;
    // After the arena's sink, so that the window closes before the sink goes.
    const auto mainWindow = bench.showWindow();
    TfrmMusik& frm = *mainWindow;
    Options o = frm.options;
    o.outputSingles = o.outputMusic = "Halle";
    o.outputPrelisten = headphones;
    frm.setOptions(o);
    Prelisten& pre = *frm.prelisten;
    pre.bar->volume->setValue(1000);

    frm.SiegerFileName = halfMinuteTone(toneA).path;
    std::vector<double> starts;
    for (int i = 0; i < 20; ++i) {
        const double ms =
            untilTone(rec, 0, [&] { QTest::mouseClick(pre.slotButtons[2], Qt::LeftButton); });
        QTest::mouseClick(pre.slotButtons[2], Qt::LeftButton);
        if (ms >= 0) starts.push_back(ms);
        QTest::qWait(150);
    }

    const std::vector<double> minute =
        jumps(rec, pre, twoTones(folder, 1, 1, "eine-minute.mp3"), 60000);
    const std::vector<double> huge =
        jumps(rec, pre, twoTones(folder, 119, 1, "zwei-stunden.mp3"), 119 * 60000);
    if (starts.size() < 20 || minute.size() < 10 || huge.size() < 10) {
        std::fprintf(stderr, "too few onsets heard: %zu, %zu, %zu\n", starts.size(), minute.size(),
                     huge.size());
        return 1;
    }
    std::printf("RESULT prelisten_start_ms_median %.1f ms click on a slot's headphone button to "
                "the first sample on the headphones, median of 20, worst %.1f (goal <= 30)\n",
                median(starts), maximum(starts));
    std::vector<double> all = minute;
    all.insert(all.end(), huge.begin(), huge.end());
    std::printf("RESULT prelisten_seek_ms_median %.1f ms click on the bar's slider to the sound of "
                "the new place, median of 10 jumps in a 2-minute file and 10 in a 2-hour "
                "untagged one (goal <= 50)\n",
                median(all));
    std::printf("RESULT prelisten_seek_ms_median_huge %.1f ms the same, the 10 jumps in the 2-hour "
                "untagged file alone, worst %.1f (goal <= 50)\n",
                median(huge), maximum(huge));
    return 0;
}
