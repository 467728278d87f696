// The engine's sample path on a clock the test moves, frame by frame and without a device: the
// fade of a Stop, the ramps of every gain request, the notice of a command that ends a play,
// the end notice's lead, the next song's follow-on at the exact frame, and ducking. Every
// fixture holds one level in every sample, so each mixed frame reads as its gain. The suites
// that record the sound server prove the same path end to end.
#include "audio/mediaplayer.h"
#include "audio/offlineclock.h"
#include "mixing/ducking.h"
#include "platform/mci.h"
#include "support/audio_fixtures.h"
#include "support/testenv.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>

#include <cmath>
#include <limits>

namespace {
constexpr int rate = AudioOutput::rate;
constexpr int period = AudioOutput::defaultPeriodFrames;

constexpr int64_t frames(double ms) {
    return int64_t(ms * rate / 1000.0);
}

// A 44.1 kHz stereo 16-bit WAV file of `count` frames, every sample `sample`/32768.
QString levelFile(int sample, int64_t count) {
    const QString path =
        QDir(fixtureFolder()).filePath(QString("level-%1-%2.wav").arg(sample).arg(count));
    if (!QFile::exists(path)) writeWav(path, std::vector<int16_t>(size_t(count), int16_t(sample)));
    return path;
}

double levelOf(int sample) {
    return sample / 32768.0;
}

void open(MediaPlayer& player, const QString& path) {
    player.FileName = path;
    player.Open();
}

// The left sample that output `index` mixed at `frame`; both channels carry the same.
double at(const OfflineClock& clock, int index, int64_t frame) {
    return clock.mixed(index).at(size_t(2 * frame));
}

// The first frame of the period an output of `length`-frame periods mixes after `frame`.
int64_t nextPeriod(int64_t frame, int length = period) {
    return (frame + length - 1) / length * length;
}

bool near(double value, double expected, double relative = 1e-4) {
    return std::abs(value - expected) <= relative * std::abs(expected) + 1e-7;
}

double dB(double gain) {
    return 20 * std::log10(gain);
}

QString mixedText(const OfflineClock& clock, int index, int64_t from, int64_t to, int64_t step) {
    QString text;
    for (int64_t f = from; f < to; f += step)
        text += QString("%1:%2 ").arg(f).arg(at(clock, index, f), 0, 'f', 4);
    return text;
}

// The frame after `from` at which the level first leaves `level`, or -1.
int64_t firstChange(const OfflineClock& clock, int index, int64_t from, double level,
                    double relative = 1e-4) {
    const int64_t size = int64_t(clock.mixed(index).size() / 2);
    for (int64_t f = from; f < size; ++f)
        if (!near(at(clock, index, f), level, relative)) return f;
    return -1;
}

// The first frame in [from, to) for which `wrong` holds, or -1: one check for a span of frames.
template <typename Wrong> int64_t firstWrong(int64_t from, int64_t to, Wrong wrong) {
    for (int64_t f = from; f < to; ++f)
        if (wrong(f)) return f;
    return -1;
}
} // namespace

enum class Ending { End, Stop, FadedStop, BothStopped };
Q_DECLARE_METATYPE(Ending)

class TestOffline : public QObject {
    Q_OBJECT
private slots:
    void stopFadesLinearlyToSilence_data();
    void stopFadesLinearlyToSilence();
    void gainRequestsRampToTheirLevel_data();
    void gainRequestsRampToTheirLevel();
    void endingCommandPostsNoticeBeforeReturning_data();
    void endingCommandPostsNoticeBeforeReturning();
    void endNoticeComesTheLeadBeforeTheLastFrame_data();
    void endNoticeComesTheLeadBeforeTheLastFrame();
    void nextSongFollowsAtTheExactFrame_data();
    void nextSongFollowsAtTheExactFrame();
    void duckingFollowsTheTitle_data();
    void duckingFollowsTheTitle();
    void musicStartedUnderATitleStartsDucked();
    void fadingPlaysBeyondTheMixMakeRoomOnTheDecoderThread();
};

void TestOffline::stopFadesLinearlyToSilence_data() {
    QTest::addColumn<int>("fadeMs");
    QTest::addColumn<int64_t>("fadeFrames");
    QTest::newRow("no fade: a cut of 64 frames") << 0 << int64_t(64);
    QTest::newRow("300 ms") << 300 << frames(300);
    QTest::newRow("1200 ms") << 1200 << frames(1200);
}

void TestOffline::stopFadesLinearlyToSilence() {
    QFETCH(int, fadeMs);
    QFETCH(int64_t, fadeFrames);
    const int sample = 16384;
    OfflineClock clock;
    MediaPlayer player(clock);
    open(player, levelFile(sample, frames(3000)));
    player.setStopFade(fadeMs);
    QSignalSpy notices(&player, &MediaPlayer::OnNotify);
    player.Play();
    clock.advanceMs(500);
    const int64_t stopped = nextPeriod(clock.now());
    player.Stop();
    // The window sees the stop at once; only the sound takes its time.
    QCoreApplication::processEvents();
    QCOMPARE(notices.count(), 1);
    const int position = player.Position();
    clock.advanceMs(fadeMs + 300);

    const double level = levelOf(sample);
    const QString text = mixedText(clock, 0, stopped - 2, stopped + fadeFrames + 2, fadeFrames / 8);
    QVERIFY2(near(at(clock, 0, stopped - 1), level), qPrintable(text));
    // Summed in floats, the fade may run a frame in a thousand long.
    const int64_t slack = fadeFrames / 1000 + 2;
    const auto expected = [&](int64_t f) {
        return level * std::max(0.0, 1 - double(f - stopped + 1) / double(fadeFrames));
    };
    const int64_t off = firstWrong(stopped, stopped + fadeFrames + slack, [&](int64_t f) {
        return std::abs(at(clock, 0, f) - expected(f)) >= 0.002;
    });
    if (off >= 0)
        QFAIL(qPrintable(QString("frame %1 of the fade: %2, expected %3")
                             .arg(off - stopped)
                             .arg(at(clock, 0, off))
                             .arg(expected(off))));
    QCOMPARE(firstChange(clock, 0, stopped + fadeFrames + slack, 0.0), int64_t(-1));
    QCOMPARE(player.Position(), position);
    QCOMPARE(notices.count(), 1);
}

void TestOffline::gainRequestsRampToTheirLevel_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<double>("db");
    QTest::addColumn<int>("rampMs");
    QTest::addColumn<int>("sample");
    QTest::addColumn<double>("heard"); // the level once the ramp is done
    QTest::addColumn<bool>("even");    // ramps evenly in dB (a volume ramps linearly)
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double eighth = levelOf(4096);
    QTest::newRow("duck -12 dB over 300 ms")
        << "duck" << -12.0 << 300 << 4096 << eighth * std::pow(10, -12.0 / 20) << true;
    QTest::newRow("file gain -9 dB over 1 s")
        << "file" << -9.0 << 1000 << 4096 << eighth * std::pow(10, -9.0 / 20) << true;
    QTest::newRow("file gain +6 dB over 200 ms")
        << "file" << 6.0 << 200 << 4096 << eighth * std::pow(10, 6.0 / 20) << true;
    QTest::newRow("file gain looked up at Open: from the first frame")
        << "lookup" << -6.0 << 0 << 4096 << eighth * std::pow(10, -6.0 / 20) << true;
    QTest::newRow("volume 500 over 5 ms") << "volume" << 0.0 << 5 << 4096 << eighth / 2 << false;
    QTest::newRow("file gain no number: 0 dB") << "file" << nan << 0 << 4096 << eighth << true;
    QTest::newRow("file gain +100 dB: +12 dB")
        << "file" << 100.0 << 0 << 4096 << eighth * std::pow(10, 12.0 / 20) << true;
    QTest::newRow("duck +40 dB: 0 dB") << "duck" << 40.0 << 0 << 4096 << eighth << true;
    QTest::newRow("loud file at +12 dB: held at -1 dBFS")
        << "file" << 12.0 << 0 << 16384 << 0.891 << true;
}

void TestOffline::gainRequestsRampToTheirLevel() {
    QFETCH(QString, how);
    QFETCH(double, db);
    QFETCH(int, rampMs);
    QFETCH(int, sample);
    QFETCH(double, heard);
    QFETCH(bool, even);
    if (!std::isfinite(db) || db > 12 || (how == "duck" && db > 0))
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("abgelehnt"));
    const double level = levelOf(sample);
    OfflineClock clock;
    MediaPlayer player(clock);
    if (how == "lookup") player.setFileGainLookup([db](const QString&) { return db; });
    open(player, levelFile(sample, frames(3000)));
    player.Play();
    clock.advanceMs(400);
    const int64_t changed = nextPeriod(clock.now());
    if (how == "duck") player.setDuckGain(db, rampMs);
    if (how == "file") player.setFileGain(db, rampMs);
    if (how == "volume") QCOMPARE(sendVolume(player.DeviceID(), 500), 0u);
    clock.advanceMs(rampMs + 500);

    const int64_t ramp = frames(rampMs);
    const QString text = mixedText(clock, 0, changed - 2, changed + ramp + 2, ramp / 8 + 1);
    if (how == "lookup") {
        QVERIFY2(near(at(clock, 0, 0), heard), qPrintable(text));
        QCOMPARE(firstChange(clock, 0, 0, heard), int64_t(-1));
        return;
    }
    QVERIFY2(near(at(clock, 0, changed - 1), level), qPrintable(text));
    // Done after the ramp's frames and level from then on.
    QVERIFY2(near(at(clock, 0, changed + ramp + 1), heard, 1e-3), qPrintable(text));
    QCOMPARE(firstChange(clock, 0, changed + ramp + 1, at(clock, 0, changed + ramp + 1)),
             int64_t(-1));
    // No jump on the way: each frame moves towards the level.
    const double from = at(clock, 0, changed - 1);
    const int64_t jump = firstWrong(changed, changed + ramp + 1, [&](int64_t f) {
        const double a = at(clock, 0, f - 1), b = at(clock, 0, f);
        return heard < from ? b > a + 1e-7 : b < a - 1e-7;
    });
    if (jump >= 0)
        QFAIL(qPrintable(QString("frame %1 of the ramp: %2 after %3")
                             .arg(jump - changed)
                             .arg(at(clock, 0, jump))
                             .arg(at(clock, 0, jump - 1))));
    if (even && ramp > 0) {
        const double halfway = at(clock, 0, changed + ramp / 2);
        QVERIFY2(std::abs(dB(halfway / from) - dB(heard / from) / 2) < 0.2,
                 qPrintable(QString("halfway at %1 dB").arg(dB(halfway / from))));
    }
}

void TestOffline::endingCommandPostsNoticeBeforeReturning_data() {
    QTest::addColumn<QString>("command");
    QTest::newRow("Stop") << "Stop";
    QTest::newRow("Close") << "Close";
    QTest::newRow("Open") << "Open";
    QTest::newRow("Play") << "Play";
}

void TestOffline::endingCommandPostsNoticeBeforeReturning() {
    QFETCH(QString, command);
    const int lengthMs = 500;
    OfflineClock clock;
    MediaPlayer player(clock);
    open(player, levelFile(8192, frames(lengthMs)));
    QSignalSpy notices(&player, &MediaPlayer::OnNotify);
    player.Play();
    clock.advanceMs(200);
    QVERIFY(player.Position() > 0);
    QCOMPARE(notices.count(), 0);
    if (command == "Stop") player.Stop();
    if (command == "Close") player.Close();
    if (command == "Open") player.Open();
    if (command == "Play") player.Play();
    QCoreApplication::processEvents(); // only what was posted before the command returned
    QCOMPARE(notices.count(), 1);
    QCOMPARE(player.Error(), 0);
    if (command == "Stop") {
        QVERIFY(player.DeviceID() != 0);
        const int stoppedAt = player.Position();
        QVERIFY(stoppedAt > 0 && stoppedAt < player.Length());
        clock.advanceMs(lengthMs);
        QCOMPARE(player.Position(), stoppedAt);
    } else if (command == "Play") {
        // The superseding play starts from the beginning and gets its own notice at its end.
        clock.advanceMs(lengthMs);
        QCOMPARE(notices.count(), 2);
        QCOMPARE(player.Position(), player.Length());
    }
    clock.advanceMs(lengthMs);
    QCOMPARE(notices.count(), command == "Play" ? 2 : 1);
}

void TestOffline::endNoticeComesTheLeadBeforeTheLastFrame_data() {
    QTest::addColumn<int>("leadMs");
    QTest::addColumn<int>("periodFrames");
    QTest::addColumn<int64_t>("length");
    QTest::newRow("default lead of 100 ms") << 100 << period << frames(1000) + 123;
    QTest::newRow("lead of 300 ms") << 300 << period << frames(1500) + 7;
    QTest::newRow("no lead: at the last frame") << 0 << period << frames(700) + 1;
    QTest::newRow("4096-frame periods: earlier by the extra frames")
        << 100 << 4096 << frames(2000) + 999;
}

void TestOffline::endNoticeComesTheLeadBeforeTheLastFrame() {
    QFETCH(int, leadMs);
    QFETCH(int, periodFrames);
    QFETCH(int64_t, length);
    const int sample = 8192;
    OfflineClock clock;
    MediaPlayer player(clock);
    player.setEndLead(leadMs);
    player.setOutputPeriod(periodFrames);
    open(player, levelFile(sample, length));
    int64_t noticeAt = -1;
    int positionAtNotice = -1;
    connect(&player, &MediaPlayer::OnNotify, this, [&] {
        noticeAt = clock.now();
        positionAtNotice = player.Position();
    });
    player.Play();
    clock.advance(length + frames(500));

    QVERIFY(noticeAt >= 0);
    const int64_t lead = frames(leadMs) + (periodFrames - period);
    // The first period whose pass finds the rest within the lead.
    QVERIFY2(
        length - noticeAt <= lead && length - (noticeAt - periodFrames) > lead,
        qPrintable(
            QString("notice %1 frames before the end, lead %2").arg(length - noticeAt).arg(lead)));
    QCOMPARE(positionAtNotice, player.Length());
    QCOMPARE(player.Error(), 0);
    // Every frame sounds, the last one included, and nothing after it.
    QCOMPARE(firstChange(clock, 0, 0, levelOf(sample)), length);
    QCOMPARE(firstChange(clock, 0, length, 0.0), int64_t(-1));
}

void TestOffline::nextSongFollowsAtTheExactFrame_data() {
    QTest::addColumn<int>("periodFrames");
    QTest::addColumn<int>("leadMs");
    QTest::addColumn<int64_t>("first");
    QTest::addColumn<int64_t>("second");
    QTest::newRow("1024-frame periods") << period << 100 << frames(800) + 17 << frames(600) + 5;
    QTest::newRow("4096-frame periods") << 4096 << 100 << frames(1200) + 1 << frames(900);
    QTest::newRow("lead of 300 ms") << period << 300 << frames(1000) + 333 << frames(500) + 1;
}

// As the continuous player does it: at the notice of a natural end, Close, Open the next song
// and Play; its first frame follows the last of the one before, in the same period.
void TestOffline::nextSongFollowsAtTheExactFrame() {
    QFETCH(int, periodFrames);
    QFETCH(int, leadMs);
    QFETCH(int64_t, first);
    QFETCH(int64_t, second);
    OfflineClock clock;
    MediaPlayer player(clock);
    player.setEndLead(leadMs);
    player.setOutputPeriod(periodFrames);
    const QString next = levelFile(16384, second);
    open(player, levelFile(8192, first));
    int notices = 0;
    connect(&player, &MediaPlayer::OnNotify, this, [&] {
        if (++notices > 1) return;
        player.Close();
        open(player, next);
        player.Play();
    });
    player.Play();
    clock.advance(first + second + frames(500));

    QCOMPARE(notices, 2);
    QCOMPARE(player.Error(), 0);
    QCOMPARE(firstChange(clock, 0, 0, levelOf(8192)), first);
    QCOMPARE(firstChange(clock, 0, first, levelOf(16384)), first + second);
    QCOMPARE(firstChange(clock, 0, first + second, 0.0), int64_t(-1));
}

void TestOffline::duckingFollowsTheTitle_data() {
    QTest::addColumn<int>("depthDb");
    QTest::addColumn<Ending>("ending");
    QTest::newRow("12 dB, title ends") << 12 << Ending::End;
    QTest::newRow("20 dB, early Stop") << 20 << Ending::Stop;
    QTest::newRow("6 dB, Stop with a fade") << 6 << Ending::FadedStop;
    QTest::newRow("12 dB, both stopped: the music fades from its ducked level")
        << 12 << Ending::BothStopped;
    QTest::newRow("0 dB: the music stays") << 0 << Ending::End;
}

void TestOffline::duckingFollowsTheTitle() {
    QFETCH(int, depthDb);
    QFETCH(Ending, ending);
    OfflineClock clock;
    MediaPlayer titles(clock), music(clock);
    Ducking ducking(&titles, &music, nullptr);
    ducking.setDepthDb(depthDb);
    open(music, levelFile(16384, frames(5000)));
    open(titles, levelFile(4096, frames(1000)));
    int64_t endedAt = -1;
    connect(&titles, &MediaPlayer::playEnded, this, [&] { endedAt = clock.now(); });
    music.Play();
    clock.advanceMs(500);
    const int64_t started = nextPeriod(clock.now());
    titles.Play();
    if (ending == Ending::End) {
        clock.advanceMs(1000);
    } else {
        clock.advanceMs(700);
        if (ending != Ending::Stop) titles.setStopFade(500);
        if (ending == Ending::BothStopped) music.setStopFade(1000);
        titles.Stop();
        if (ending == Ending::BothStopped) music.Stop();
    }
    clock.advanceMs(1500);

    const double full = levelOf(16384);
    const double ducked = full * std::pow(10, -depthDb / 20.0);
    const int64_t down = frames(Ducking::downMs), up = frames(Ducking::upMs);
    const QString text = mixedText(clock, 1, started - period, clock.now(), frames(100));
    QVERIFY2(near(at(clock, 1, started - 1), full), qPrintable(text));
    QVERIFY(endedAt > started);
    if (depthDb == 0) {
        QCOMPARE(firstChange(clock, 1, 0, full), ending == Ending::End ? int64_t(-1) : endedAt);
        return;
    }
    // Down over its time from the title's first frame, held until the title's end.
    QCOMPARE(firstChange(clock, 1, started + down + 1, ducked, 1e-6), nextPeriod(endedAt));
    const double halfwayDown = at(clock, 1, started + down / 2);
    QVERIFY2(std::abs(dB(halfwayDown / full) + depthDb / 2.0) < 0.2, qPrintable(text));
    const int64_t after = nextPeriod(endedAt);
    if (ending == Ending::BothStopped) {
        // Never lifted first (the return's first step, taken in the same frame, is a hundred
        // thousandth): falls from the ducked level to silence.
        const int64_t rose = firstWrong(after, after + frames(1000), [&](int64_t f) {
            return !near(at(clock, 1, f), std::min(at(clock, 1, f), at(clock, 1, f - 1)));
        });
        if (rose >= 0) QFAIL(qPrintable(QString("rose at %1: ").arg(rose) + text));
        QVERIFY2(std::abs(at(clock, 1, after + frames(500)) - ducked / 2) < 0.002,
                 qPrintable(text));
        QCOMPARE(firstChange(clock, 1, after + frames(1001), 0.0), int64_t(-1));
        return;
    }
    // Back up over its time once the title has ended or stopped.
    QVERIFY2(near(at(clock, 1, after + up + 1), full), qPrintable(text));
    const double halfwayUp = at(clock, 1, after + up / 2);
    QVERIFY2(std::abs(dB(halfwayUp / full) + depthDb / 2.0) < 0.2, qPrintable(text));
}

void TestOffline::musicStartedUnderATitleStartsDucked() {
    OfflineClock clock;
    MediaPlayer titles(clock), music(clock);
    Ducking ducking(&titles, &music, nullptr);
    ducking.setDepthDb(12);
    open(titles, levelFile(4096, frames(2000)));
    open(music, levelFile(16384, frames(2000)));
    titles.Play();
    clock.advanceMs(700);
    const int64_t started = nextPeriod(clock.now());
    music.Play();
    clock.advanceMs(500);

    const double ducked = levelOf(16384) * std::pow(10, -12 / 20.0);
    QCOMPARE(firstChange(clock, 1, 0, 0.0), started);
    QVERIFY2(near(at(clock, 1, started), ducked),
             qPrintable(mixedText(clock, 1, started, started + frames(400), frames(50))));
    QCOMPARE(firstChange(clock, 1, started, ducked), int64_t(-1));
}

// Stops that fade long, one after another, pile up more plays than the mix holds: the oldest
// make room on the decoder thread, which may not use the GUI thread's stop.
void TestOffline::fadingPlaysBeyondTheMixMakeRoomOnTheDecoderThread() {
    const int sample = 512;
    const int plays = 20, mixHolds = 16;
    OfflineClock clock;
    MediaPlayer player(clock);
    player.setStopFade(5000);
    open(player, levelFile(sample, frames(6000)));
    for (int i = 0; i < plays; ++i) {
        player.Play();
        clock.advance(period);
        player.Stop();
    }
    clock.advance(period);
    const int64_t last = clock.now() - 1;
    // The newest sixteen fade on together, each a little less far along than the one before.
    const double fadeStep = double(period) / double(frames(5000));
    double expected = 0;
    for (int k = 1; k <= mixHolds; ++k)
        expected += levelOf(sample) * (1 - k * fadeStep);
    QVERIFY2(std::abs(at(clock, 0, last) - expected) < 0.002,
             qPrintable(QString("%1, expected %2").arg(at(clock, 0, last)).arg(expected)));
}

MUSIK_TEST_MAIN(TestOffline)
#include "tst_offline.moc"
