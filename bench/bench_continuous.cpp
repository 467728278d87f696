// The advance gap of the continuous player: from the last sample of one song to the first of
// the next, at the sound server's monitor, with 5 MB songs copied to "temp.mp3" each time; and
// the dropouts of a list started right after its window opens.
#include "app/musik.h"
#include "audio/mediaplayer.h"
#include "bigsong.h"
#include "corestalls.h"
#include "measure.h"
#include "recording.h"
#include "support/audio_fixtures.h"
#include "support/testenv.h"

#include <QFile>
#include <QSignalSpy>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {
constexpr int advances = 20;
constexpr int songMs = 1000;
constexpr qint64 songBytes = 5 * 1024 * 1024;

// 20 windows, each opened and its list started at once by a double-click on its first song:
// the silences of more than 1 ms in the first 2 s after the first sample; -1 when a start was
// not heard.
int listStartDropouts(Recorder& rec, double* longestMs, int* atStalls) {
    ToneSpec spec;
    spec.frequency = 550;
    spec.durationMs = 3000;
    const QString song = toneFile(spec).path;
    int dropouts = 0;
    std::vector<int64_t> gapEndsNs;
    CoreStalls stalls;
    for (int i = 0; i < 20; ++i) {
        ProgramFolder folder;
        TfrmMusik frm;
        frm.TrackBarPlayer2->setValue(1000);
        frm.ListBox1->setEntries({song});
        frm.show();
        const int64_t before = rec.now();
        const QPoint at = frm.ListBox1->entryRect(0).center();
        QTest::mouseDClick(frm.ListBox1->viewport(), Qt::LeftButton, {}, at);
        const int64_t until = before + Recorder::toFrames(2500);
        if (!QTest::qWaitFor([&] { return rec.frames() > until; }, 10000)) return -1;
        frm.btnMediaplayer2StopClick(&frm);
        const Recording r = rec.recording();
        const int64_t onset = r.onset(before);
        if (onset < 0) return -1;
        for (const Recording::Gap& g : r.gaps(onset, onset + Recorder::toFrames(2000), 1.0)) {
            ++dropouts;
            gapEndsNs.push_back(frameSteadyNs(rec, g.end));
            *longestMs = std::max(*longestMs, g.ms());
        }
    }
    *atStalls = stalls.stop().nearStallEnds(gapEndsNs);
    return dropouts;
}
} // namespace

int main(int argc, char** argv) {
    Application app(argc, argv);
    ProgramFolder folder;
    const double frequencies[] = {440, 660};
    const QStringList songs{bigSong(folder, frequencies[0], songMs, songBytes),
                            bigSong(folder, frequencies[1], songMs, songBytes)};
    if (songs.contains(QString())) {
        std::fprintf(stderr, "cannot write the songs\n");
        return 1;
    }
    Recorder rec;
    if (!startRecording(rec)) return 1;
    TfrmMusik frm;
    frm.TrackBarPlayer2->setValue(1000);
    frm.ListBox1->setEntries(songs);
    frm.ListBox1->selectIndex(0);
    QSignalSpy notices(frm.MediaPlayer2, &MediaPlayer::OnNotify);
    const int64_t from = rec.now();
    frm.btnMediaPlayer2StartClick(&frm);
    if (frm.MediaPlayer2->Length() != songMs) {
        std::fprintf(stderr, "the tagged song lasts %d ms\n", frm.MediaPlayer2->Length());
        return 1;
    }
    if (!QTest::qWaitFor([&] { return notices.count() >= advances; }, advances * songMs * 3)) {
        std::fprintf(stderr, "only %d advances\n", int(notices.count()));
        return 1;
    }
    const int64_t until = rec.now() + Recorder::toFrames(300);
    if (!QTest::qWaitFor([&] { return rec.frames() > until; }, 5000)) return 1;
    frm.btnMediaplayer2StopClick(&frm);
    const Recording r = rec.recording();

    // Each advance's gap: the silence just before the next song's tone begins.
    std::vector<double> gaps;
    int64_t onset = r.toneOnset(frequencies[0], from);
    for (int k = 1; k <= advances && onset >= 0; ++k) {
        const int64_t next =
            r.toneOnset(frequencies[k % 2], onset + Recorder::toFrames(songMs / 2));
        if (next < 0) break;
        double silent = 0;
        for (const Recording::Gap& g :
             r.gaps(next - Recorder::toFrames(songMs / 2), next + Recorder::toFrames(50), 0.2))
            silent += g.ms();
        gaps.push_back(silent);
        onset = next;
    }
    if (int(gaps.size()) != advances) {
        std::fprintf(stderr, "heard %d advances of %d\n", int(gaps.size()), advances);
        return 1;
    }
    std::printf("RESULT advance_gap_ms_median %.2f ms median silence between songs over %d "
                "advances, 5 MB songs copied to temp.mp3\n",
                median(gaps), advances);
    std::printf("RESULT advance_gap_ms_max %.2f ms longest silence between songs over %d "
                "advances\n",
                *std::max_element(gaps.begin(), gaps.end()), advances);

    double longest = 0;
    int atStalls = 0;
    const int dropouts = listStartDropouts(rec, &longest, &atStalls);
    if (dropouts < 0) {
        std::fprintf(stderr, "a list start was not heard\n");
        return 1;
    }
    std::printf("RESULT list_start_dropouts %d gaps longer than 1 ms in the first 2 s of 20 list "
                "starts, each right after its window opens, the longest %.2f ms (goal 0)\n",
                dropouts, longest);
    std::printf("RESULT list_start_dropouts_at_stalls %d of the %d gaps end within 15 ms of a "
                "core's return from 30 ms or more in which it ran nothing (the machine's)\n",
                atStalls, dropouts);
    return 0;
}
