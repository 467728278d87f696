// Measures the engine as an evening uses it: gapless advances and short GUI calls with every
// core busy, advances onto and clicks on two-hour files, CPU while idle and while a list plays
// against mpg123, and the start after the output was released.
#include "app/musik.h"
#include "audio/audiooutput.h"
#include "audio/decode/audiodecoder.h"
#include "audio/mediaplayer.h"
#include "bigsong.h"
#include "measure.h"
#include "platform/mci.h"
#include "prelisten/prelisten.h"
#include "recording.h"
#include "support/audio_fixtures.h"
#include "support/engine_support.h"
#include "support/testenv.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <map>
#include <sys/resource.h>
#include <vector>

namespace {
// CPU seconds of the sound server that scripts/sound-server.sh started.
double serverCpuSeconds() {
    QFile pidFile(qEnvironmentVariable("XDG_RUNTIME_DIR") + "/pulse/pid");
    if (!pidFile.open(QIODevice::ReadOnly)) return 0;
    QFile stat("/proc/" + pidFile.readAll().trimmed() + "/stat");
    if (!stat.open(QIODevice::ReadOnly)) return 0;
    const QList<QByteArray> fields = stat.readAll().split(')').last().trimmed().split(' ');
    // After the name: state is field 3, utime 14, stime 15.
    return (fields.value(11).toDouble() + fields.value(12).toDouble()) / sysconf(_SC_CLK_TCK);
}

// Two hours of a tone with a length tag: the tagged minute's Info frame, its frame count
// raised, ahead of its audio frames 120 times over (encoding two hours would take minutes).
QString hugeTagged(const ProgramFolder& folder, double frequency) {
    ToneSpec spec;
    spec.frequency = frequency;
    spec.durationMs = 60000;
    QFile in(toneFile(spec).path);
    if (!in.open(QIODevice::ReadOnly)) return {};
    const QByteArray mp3 = in.readAll();
    const qsizetype info = mp3.indexOf("Info");
    if (info < 0 || info > 64) return {};
    // The first frame is the Info frame: 417 or 418 bytes at 128 kbit/s and 44.1 kHz.
    const qsizetype second = mp3.indexOf(QByteArray("\xff\xfb", 2), info);
    const QByteArray audio = mp3.mid(second);
    QByteArray head = mp3.left(second);
    auto readBe = [&](qsizetype at) {
        return (quint32(uchar(head[at])) << 24) | (quint32(uchar(head[at + 1])) << 16) |
               (quint32(uchar(head[at + 2])) << 8) | quint32(uchar(head[at + 3]));
    };
    auto writeBe = [&](qsizetype at, quint32 v) {
        for (int i = 0; i < 4; ++i)
            head[at + i] = char(v >> (24 - 8 * i));
    };
    constexpr int copies = 120;
    writeBe(info + 8, readBe(info + 8) * copies);
    writeBe(info + 12, quint32(head.size() + audio.size() * copies));
    const QString path = folder.file(QString("zwei-stunden-%1.mp3").arg(frequency));
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly)) return {};
    out.write(head);
    for (int i = 0; i < copies; ++i)
        out.write(audio);
    return path;
}

QString hugeUntagged(double frequency) {
    ToneSpec spec;
    spec.frequency = frequency;
    spec.durationMs = 60000;
    return repeatedToneFile(spec, 120).path;
}

void waitForRecording(Recorder& rec, int64_t frame) {
    if (!QTest::qWaitFor([&] { return rec.frames() > frame; }, 15000))
        std::fprintf(stderr, "the recording stalled\n");
}

// Silence at the join where `frequency` begins after `from`: the stretch that ends as the
// new song starts to sound. Dropouts of the sound server earlier in the song before do not
// count, nor quiet moments within the new song's own first milliseconds.
double joinSilenceMs(const Recording& r, double frequency, int64_t from) {
    const int64_t next = r.toneOnset(frequency, from);
    if (next < 0) return -1;
    const int64_t near = Recorder::toFrames(10);
    double silent = 0;
    for (const Recording::Gap& g :
         r.gaps(std::max(from, next - Recorder::toFrames(500)), next + Recorder::toFrames(50), 0.2))
        if (g.end >= next - near && g.end <= next + near) silent = std::max(silent, g.ms());
    return silent;
}

// 50 advances of 5 MB songs with both cores busy; meanwhile a second player on the GUI
// thread (at volume 0) opens, plays, stops and closes a 5 MB file, and the list's Position
// is read as the timers do, each call timed. With `prelisten`, a long song pre-listens on
// headphones of their own all the while and its bar ticks.
void loadedAdvances(Recorder& rec, bool prelisten) {
    constexpr int advances = 50;
    ProgramFolder folder;
    const double frequencies[] = {440, 660};
    const QString songs[] = {bigSong(folder, 440, 1000, 5 << 20),
                             bigSong(folder, 660, 1000, 5 << 20)};
    TfrmMusik frm;
    frm.TrackBarPlayer2->setValue(1000);
    frm.ListBox1->setEntries({songs[0], songs[1]});
    frm.ListBox1->selectIndex(0);
    QSignalSpy notices(frm.MediaPlayer2, &MediaPlayer::OnNotify);

    std::vector<double> calls;
    std::map<QString, double> longest;
    auto timed = [&](const char* name, auto&& call) {
        QElapsedTimer t;
        t.start();
        call();
        const double ms = double(t.nsecsElapsed()) / 1e6;
        calls.push_back(ms);
        longest[name] = std::max(longest[name], ms);
    };
    MediaPlayer other;
    other.FileName = songs[1];
    QTimer cycle;
    int step = 0;
    QObject::connect(&cycle, &QTimer::timeout, [&] {
        switch (step++ % 4) {
        case 0:
            timed("Open", [&] { other.Open(); });
            sendVolume(other.DeviceID(), 0);
            break;
        case 1:
            timed("Play", [&] { other.Play(); });
            break;
        case 2:
            timed("Stop", [&] { other.Stop(); });
            break;
        default:
            timed("Close", [&] { other.Close(); });
        }
        timed("Position", [&] { (void)frm.MediaPlayer2->Position(); });
    });

    std::unique_ptr<ExtraSink> headphones;
    if (prelisten) {
        headphones = std::make_unique<ExtraSink>("Kopfhoerer");
        if (!QTest::qWaitFor([] { return MediaPlayer::outputDevices().contains("Kopfhoerer"); }))
            std::fprintf(stderr, "no headphones sink\n");
        Options o = frm.options;
        o.outputPrelisten = "Kopfhoerer";
        frm.setOptions(o);
        frm.prelisten->start(bigSong(folder, 880, 120000, 5 << 20));
    }

    const BusyLoops busy;
    const int64_t from = rec.now();
    frm.btnMediaPlayer2StartClick(&frm);
    cycle.start(70);
    if (!QTest::qWaitFor([&] { return notices.count() >= advances; }, advances * 3000))
        std::fprintf(stderr, "only %d advances\n", int(notices.count()));
    cycle.stop();
    waitForRecording(rec, rec.now() + Recorder::toFrames(1300));
    frm.btnMediaplayer2StopClick(&frm);
    const bool prelistened = !prelisten || !frm.prelisten->file().isEmpty();
    if (prelisten) frm.prelisten->stop();
    const Recording r = rec.recording();

    std::vector<double> gaps;
    int64_t onset = r.toneOnset(frequencies[0], from);
    for (int k = 1; k <= advances && onset >= 0; ++k) {
        const double gap = joinSilenceMs(r, frequencies[k % 2], onset + Recorder::toFrames(500));
        if (gap < 0) break;
        gaps.push_back(gap);
        onset = r.toneOnset(frequencies[k % 2], onset + Recorder::toFrames(500));
    }
    if (prelisten) {
        if (!prelistened) std::fprintf(stderr, "the pre-listen ended early\n");
        std::printf("RESULT advance_gap_ms_max_loaded_prelisten %.2f ms the same with a song "
                    "pre-listening on headphones all the while, %zu advances (goal <= 5)\n",
                    prelistened ? maximum(gaps) : -1.0, gaps.size());
        return;
    }
    std::printf(
        "RESULT advance_gap_ms_max_loaded %.2f ms longest silence at a join over %zu advances of "
        "5 MB songs, a busy loop on every core (goal <= 5)\n",
        maximum(gaps), gaps.size());
    QString each;
    for (const auto& [name, ms] : longest)
        each += QString(" %1 %2").arg(name).arg(ms, 0, 'f', 2);
    std::printf("RESULT gui_call_ms_max_loaded %.2f ms longest Open/Play/Stop/Close/Position "
                "call of %zu in the same run, median %.3f, longest of each:%s (goal <= 5)\n",
                maximum(calls), calls.size(), median(calls), qPrintable(each));
}

// Milliseconds of near silence the file itself begins with: an MP3 without a length tag keeps
// its encoder's priming samples, which no player can tell from music.
double ownLeadingSilenceMs(const QString& path) {
    QString cause;
    const std::unique_ptr<AudioDecoder> decoder =
        AudioDecoder::open(path, cause, AudioDecoder::LengthMode::Quick);
    std::vector<float> chunk(1024 * AudioDecoder::outChannels);
    int64_t frames = 0;
    for (int got; decoder && (got = decoder->read(chunk.data(), 1024)) > 0; frames += got)
        for (int i = 0; i < got; ++i)
            if (std::abs(chunk[size_t(2 * i)] + chunk[size_t(2 * i + 1)]) / 2 > 0.01f)
                return double(frames + i) * 1000 / AudioDecoder::outRate;
    return 0;
}

// Advances from a short song onto two-hour songs, with and without a length tag.
void hugeAdvances(Recorder& rec) {
    ProgramFolder folder;
    const QString tagged = hugeTagged(folder, 660), untagged = hugeUntagged(880);
    std::vector<double> gaps;
    for (const QString& huge : {tagged, untagged, tagged, untagged}) {
        TfrmMusik frm;
        frm.TrackBarPlayer2->setValue(1000);
        frm.ListBox1->setEntries({tone(440, 1500).path, huge});
        frm.ListBox1->selectIndex(0);
        QSignalSpy notices(frm.MediaPlayer2, &MediaPlayer::OnNotify);
        const int64_t from = rec.now();
        frm.btnMediaPlayer2StartClick(&frm);
        if (!QTest::qWaitFor([&] { return notices.count() >= 1; }, 10000))
            std::fprintf(stderr, "no advance onto %s\n", qPrintable(huge));
        waitForRecording(rec, rec.now() + Recorder::toFrames(1000));
        frm.btnMediaplayer2StopClick(&frm);
        const Recording r = rec.recording();
        const double frequency = huge == tagged ? 660 : 880;
        const double gap = joinSilenceMs(r, frequency, from + Recorder::toFrames(800));
        gaps.push_back(std::max(0.0, gap - ownLeadingSilenceMs(huge)));
        if (huge == untagged && frm.MediaPlayer2->Length() < 7100000)
            std::fprintf(stderr, "untagged length %d ms\n", frm.MediaPlayer2->Length());
    }
    std::printf("RESULT advance_gap_ms_max_huge %.2f ms longest silence where a 2-hour song "
                "(tagged and untagged, %zu advances) follows, beyond what the song itself begins "
                "with (goal <= 5)\n",
                maximum(gaps), gaps.size());
}

void hugeSingle(Recorder& rec) {
    ProgramFolder folder;
    TfrmMusik frm;
    frm.show();
    frm.TrackBarPlayer1->setValue(1000);
    frm.SiegerFileName = hugeUntagged(1000);
    std::vector<double> latencies;
    for (int i = 0; i < 5; ++i) {
        const int64_t before = rec.now();
        QTest::mouseClick(frm.btnPlaySieger, Qt::LeftButton);
        waitForRecording(rec, rec.now() + Recorder::toFrames(500));
        QTest::mouseClick(frm.btnStopSiegerf, Qt::LeftButton);
        const int64_t onset = rec.recording().onset(before);
        if (onset >= 0) latencies.push_back(Recorder::toMs(onset - before));
        QTest::qWait(200);
    }
    std::printf("RESULT singles_start_latency_ms_max_huge %.1f ms click on Play of a 2-hour "
                "untagged title to its first sample, worst of %zu (goal <= 100)\n",
                maximum(latencies), latencies.size());
}

void idleCpu() {
    ProgramFolder folder;
    TfrmMusik frm;
    frm.show();
    frm.ListBox1->setEntries({tone(440, 300).path});
    frm.ListBox1->selectIndex(0);
    frm.SiegerFileName = tone(880, 300).path;
    frm.btnMediaPlayer2StartClick(&frm);
    QTest::mouseClick(frm.btnPlaySieger, Qt::LeftButton);
    QTest::qWait(500);
    frm.btnMediaplayer2StopClick(&frm);
    QTest::qWait(AudioOutput::idleReleaseMs + 1500);
    const double ours = processCpuSeconds(), server = serverCpuSeconds();
    // The event loop as the program runs it: QTest::qWait would wake it every 10 ms.
    QEventLoop idle;
    QTimer::singleShot(20000, &idle, &QEventLoop::quit);
    idle.exec();
    const double program = processCpuSeconds() - ours, served = serverCpuSeconds() - server;
    std::printf("RESULT idle_cpu_pct %.3f %% of a core, program with its window (%.3f %%) plus "
                "the sound server (%.3f %%), nothing playing, 20 s (goal <= 0.2)\n",
                (program + served) / 20.0 * 100, program / 20.0 * 100, served / 20.0 * 100);
}

// Processor seconds of the whole program, its window open, while its list plays `file`.
double listCpuSeconds(const ToneFile& file, int durationMs) {
    ProgramFolder folder;
    TfrmMusik frm;
    frm.show();
    frm.ListBox1->setEntries({file.path});
    frm.ListBox1->selectIndex(0);
    QSignalSpy notices(frm.MediaPlayer2, &MediaPlayer::OnNotify);
    const double start = processCpuSeconds();
    frm.btnMediaPlayer2StartClick(&frm);
    // Waiting in an event loop, not by polling as QTest::qWaitFor does every 10 ms.
    if (!notices.wait(durationMs + 10000)) std::fprintf(stderr, "the song did not end\n");
    const double used = processCpuSeconds() - start;
    frm.btnMediaplayer2StopClick(&frm);
    return used;
}

// Three rounds in turn, so that a disturbance in one does not decide; mpg123 plays only once
// our output is released, as a stream of ours would set the server's pace for it too.
void cpuAgainstMpg123() {
    ToneSpec spec;
    spec.durationMs = 15000;
    spec.frequency = 523;
    const ToneFile file = toneFile(spec);
    std::vector<double> ours, theirs;
    for (int round = 0; round < 3; ++round) {
        ours.push_back(listCpuSeconds(file, spec.durationMs));
        if (!QTest::qWaitFor([] { return soundServerStreams() == 0; },
                             AudioOutput::idleReleaseMs + 5000))
            std::fprintf(stderr, "the output was not released\n");
        theirs.push_back(mpg123CpuSeconds(file.path, spec.durationMs));
    }
    const double a = median(ours), b = median(theirs);
    std::printf("RESULT app_cpu_ratio_vs_mpg123 %.2f x CPU of the whole program with its window "
                "playing a list (median %.3f s) over mpg123 -o pulse (median %.3f s), same %d s "
                "file, 3 rounds (goal <= 1.2)\n",
                b > 0 ? a / b : -1, a, b, spec.durationMs / 1000);
}

void startAfterIdle(Recorder& rec) {
    MediaPlayer player;
    player.FileName = tone(1000, 200).path;
    std::vector<double> latencies;
    for (int i = 0; i < 5; ++i) {
        player.Open();
        // Released: the server holds no stream of ours (the state after 30 s is the same).
        if (!QTest::qWaitFor([] { return soundServerStreams() == 0; },
                             AudioOutput::idleReleaseMs + 5000))
            std::fprintf(stderr, "the output was not released\n");
        const int64_t asked = rec.now();
        player.Play();
        waitForRecording(rec, rec.now() + Recorder::toFrames(400));
        const int64_t heard = rec.recording().onset(asked);
        if (heard >= 0) latencies.push_back(Recorder::toMs(heard - asked));
    }
    std::printf("RESULT start_latency_after_idle_ms_median %.1f ms Play on a released output to "
                "the first sample at the monitor, median of %zu (goal <= 30)\n",
                median(latencies), latencies.size());
}
} // namespace

// Names given on the command line run only those parts: idle, cpu, afteridle, hugesingle,
// hugeadvances, loaded, loadedprelisten.
int main(int argc, char** argv) {
    Application app(argc, argv);
    const QStringList only = app.arguments().mid(1);
    auto wanted = [&](const char* part) { return only.isEmpty() || only.contains(part); };
    if (wanted("idle")) idleCpu(); // before the recorder, whose stream the server serves
    if (wanted("cpu")) cpuAgainstMpg123();
    Recorder rec;
    if (!startRecording(rec)) return 1;
    if (wanted("afteridle")) startAfterIdle(rec);
    if (wanted("hugesingle")) hugeSingle(rec);
    if (wanted("hugeadvances")) hugeAdvances(rec);
    if (wanted("loaded")) loadedAdvances(rec, false);
    if (wanted("loadedprelisten")) loadedAdvances(rec, true);
    return 0;
}
