// The engine's sample path as heard at the sound server: a Stop that fades, a Play during a
// fade, the ramped extra gains and their bounds, the limiter, and the output released when idle
// and back on the next Play.
#include "audio/audiooutput.h"
#include "audio/mediaplayer.h"
#include "support/audio_fixtures.h"
#include "support/engine_support.h"
#include "support/recorder.h"
#include "support/testenv.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <cmath>
#include <limits>
#include <numbers>

namespace {
void open(MediaPlayer& player, const ToneFile& file) {
    player.FileName = file.path;
    player.Open();
}

Recording recordUntil(Recorder& rec, int64_t frame) {
    if (!QTest::qWaitFor([&] { return rec.frames() > frame; }, 10000)) qWarning("recorder stalled");
    return rec.recording();
}

// The largest step between neighbouring samples; sines of these frequencies and amplitudes
// never step further than the bound, a click does. The edges of a dropout (a loaded machine
// starving the sound server) are no click of the player's and are left out.
double largestStep(const Recording& r, int64_t from, int64_t to) {
    from = std::max<int64_t>(from, 1);
    to = std::min(to, r.size());
    std::vector<bool> dropout(size_t(std::max<int64_t>(0, to - from)), false);
    for (const Recording::Gap& gap : r.gaps(from, to, 0.5, 0.002))
        for (int64_t i = gap.start - 2; i <= gap.end + 2; ++i)
            if (i >= from && i < to) dropout[size_t(i - from)] = true;
    double largest = 0;
    for (int64_t i = from; i < to; ++i)
        if (!dropout[size_t(i - from)])
            largest = std::max(
                largest, double(std::abs(r.samples()[size_t(i)] - r.samples()[size_t(i - 1)])));
    return largest;
}

// True when a dropout lies within [from, to).
bool droppedOut(const Recording& r, int64_t from, int64_t to) {
    return !r.gaps(from, to, 0.5, 0.002).empty();
}

double stepBound(std::initializer_list<std::pair<double, double>> tones) {
    double bound = 0;
    for (auto [frequency, amplitude] : tones)
        bound += 2 * std::numbers::pi * frequency * amplitude / Recording::rate;
    return 1.25 * bound + 0.004;
}
} // namespace

class TestEngine : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    // A dropout of the engine's own making fails any test; the sound server's are judged apart.
    void init() { QTest::failOnWarning(QRegularExpression("Aussetzer")); }
    void stopFadeFallsSmoothlyToSilence_data();
    void stopFadeFallsSmoothlyToSilence();
    void playDuringFadeSoundsAtOnceOverTheFadingTail();
    void extraGainsRampToTheirLevel_data();
    void extraGainsRampToTheirLevel();
    void gainsStayWithinTheirBounds_data();
    void gainsStayWithinTheirBounds();
    void idleOutputIsReleasedAndComesBackOnPlay();

private:
    Recorder rec;
};

void TestEngine::initTestCase() {
    QVERIFY2(rec.start(), "parec records nothing");
}

void TestEngine::stopFadeFallsSmoothlyToSilence_data() {
    QTest::addColumn<int>("fadeMs");
    QTest::newRow("300 ms") << 300;
    QTest::newRow("1200 ms") << 1200;
}

void TestEngine::stopFadeFallsSmoothlyToSilence() {
    QFETCH(int, fadeMs);
    MediaPlayer player;
    open(player, tone(1000, 4000, 0.5));
    player.setStopFade(fadeMs);
    QSignalSpy notices(&player, &MediaPlayer::OnNotify);
    player.Play();
    QTRY_VERIFY(player.Position() > 400);
    const int64_t stopped = rec.now();
    player.Stop();
    // The window sees the stop at once; only the sound takes its time.
    QCoreApplication::processEvents();
    QCOMPARE(notices.count(), 1);
    const int position = player.Position();
    const Recording r = recordUntil(rec, stopped + ms(fadeMs + 400));

    const std::vector<double> levels =
        r.levels(1000, stopped - ms(100), stopped + ms(fadeMs + 300), 20);
    // From the last window at full level to the first after the last one that still sounds.
    int64_t fadeStart = -1, fadeEnd = -1;
    for (size_t i = 0; i < levels.size(); ++i) {
        if (levels[i] >= 0.45) fadeStart = int64_t(i);
        if (levels[i] >= 0.01) fadeEnd = int64_t(i) + 1;
    }
    // Each window against the two before it, unless the sound server dropped out in any of them.
    for (size_t i = 0; i < levels.size(); ++i) {
        const int64_t window = stopped - ms(100) + ms(20) * int64_t(i);
        if (fadeStart >= 0 && i > size_t(fadeStart) && int64_t(i) < fadeEnd &&
            !droppedOut(r, window - ms(40), window + ms(20)))
            QVERIFY2(levels[i] <= std::max(levels[i - 1], levels[i - 2 + (i < 2)]) + 0.03,
                     qPrintable(QString("level rose to %1 at %2 ms").arg(levels[i]).arg(i * 20)));
    }
    QVERIFY(fadeStart >= 0 && fadeEnd > fadeStart);
    const double heardFade = double(fadeEnd - fadeStart) * 20;
    QVERIFY2(std::abs(heardFade - fadeMs) < 150,
             qPrintable(QString("faded over %1 ms").arg(heardFade)));
    QVERIFY(r.rms(stopped + ms(fadeMs + 150), r.size()) < 1e-3);
    const double step = largestStep(r, stopped - ms(100), stopped + ms(fadeMs + 100));
    QVERIFY2(step < stepBound({{1000, 0.5}}), qPrintable(QString("step %1").arg(step)));
    QCOMPARE(player.Position(), position);
}

// A double-click on another slot while the last one fades: the new title sounds at once at its
// own file gain, and the fading tail goes on under it untouched, with no click where they meet.
void TestEngine::playDuringFadeSoundsAtOnceOverTheFadingTail() {
    MediaPlayer player;
    open(player, tone(500, 4000, 0.5));
    player.setStopFade(1500);
    player.Play();
    QTRY_VERIFY(player.Position() > 400);
    const int64_t stopped = rec.now();
    player.Stop();
    open(player, tone(1500, 2000, 0.3));
    player.setFileGain(-6, 0);
    const int64_t played = rec.now();
    player.Play();
    const Recording r = recordUntil(rec, played + ms(900));

    const int64_t onset = r.toneOnset(1500, played - ms(20), 0.05);
    QVERIFY(onset >= 0);
    QVERIFY2(Recorder::toMs(onset - played) < 150,
             qPrintable(QString("new title after %1 ms").arg(Recorder::toMs(onset - played))));
    const double tail = r.steadyLevel(500, stopped + ms(400), stopped + ms(600));
    QVERIFY2(tail > 0.15 && tail < 0.45, qPrintable(QString("fading tail at %1").arg(tail)));
    const double title = r.steadyLevel(1500, onset + ms(100), onset + ms(700));
    QVERIFY2(std::abs(title - 0.15) < 0.015, qPrintable(QString("title at %1").arg(title)));
    const double step = largestStep(r, stopped - ms(50), played + ms(700));
    QVERIFY2(step < stepBound({{500, 0.5}, {1500, 0.3}}), qPrintable(QString("step %1").arg(step)));
}

void TestEngine::extraGainsRampToTheirLevel_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<double>("db");
    QTest::addColumn<int>("rampMs");
    QTest::newRow("duck -12 dB over 300 ms") << "duck" << -12.0 << 300;
    QTest::newRow("file gain -6 dB over 1 s") << "file" << -6.0 << 1000;
    QTest::newRow("file gain looked up at Open") << "lookup" << -6.0 << 0;
}

void TestEngine::extraGainsRampToTheirLevel() {
    QFETCH(QString, how);
    QFETCH(double, db);
    QFETCH(int, rampMs);
    const double gain = std::pow(10.0, db / 20);
    MediaPlayer player;
    if (how == "lookup") player.setFileGainLookup([db](const QString&) { return db; });
    open(player, tone(800, 3000, 0.5));
    const int64_t played = rec.now();
    player.Play();
    QTRY_VERIFY(player.Position() > 400);
    const int64_t changed = rec.now();
    if (how == "duck") player.setDuckGain(db, rampMs);
    if (how == "file") player.setFileGain(db, rampMs);
    const Recording r = recordUntil(rec, changed + ms(rampMs + 500));

    const int64_t onset = r.toneOnset(800, played, 0.02);
    QVERIFY(onset >= 0);
    const double after = r.steadyLevel(800, changed + ms(rampMs + 150), changed + ms(rampMs + 450));
    QVERIFY2(std::abs(after - 0.5 * gain) < 0.05 * 0.5 * gain,
             qPrintable(QString("level %1, expected %2").arg(after).arg(0.5 * gain)));
    if (how == "lookup") {
        // Known at Open, the gain holds from the first sample on.
        for (double level : r.levels(800, onset, onset + ms(300), 10))
            QVERIFY2(level < 1.1 * 0.5 * gain, qPrintable(QString("level %1").arg(level)));
        return;
    }
    const double before = r.steadyLevel(800, onset + ms(50), changed);
    QVERIFY2(std::abs(before - 0.5) < 0.04, qPrintable(QString("before %1").arg(before)));
    const double step = largestStep(r, changed - ms(50), changed + ms(rampMs + 100));
    QVERIFY2(step < stepBound({{800, 0.5}}), qPrintable(QString("step %1").arg(step)));
}

void TestEngine::gainsStayWithinTheirBounds_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<double>("db");
    QTest::addColumn<double>("amplitude");
    QTest::addColumn<double>("heard"); // the tone's level at the server
    QTest::addColumn<bool>("refused"); // a log line tells of the refusal
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const double plus12 = 0.05 * std::pow(10.0, 12.0 / 20);
    QTest::newRow("file gain no number: 0 dB") << "file" << nan << 0.05 << 0.05 << true;
    QTest::newRow("file gain infinite: 0 dB") << "file" << inf << 0.05 << 0.05 << true;
    QTest::newRow("file gain +100 dB: +12 dB") << "file" << 100.0 << 0.05 << plus12 << true;
    QTest::newRow("looked-up gain no number: 0 dB") << "lookup" << nan << 0.05 << 0.05 << true;
    QTest::newRow("looked-up gain +84 dB: +12 dB") << "lookup" << 84.0 << 0.05 << plus12 << true;
    QTest::newRow("ducking no number: 0 dB") << "duck" << nan << 0.05 << 0.05 << true;
    QTest::newRow("ducking -inf dB: 0 dB") << "duck" << -inf << 0.05 << 0.05 << true;
    QTest::newRow("ducking +40 dB: 0 dB") << "duck" << 40.0 << 0.05 << 0.05 << true;
    // 2.0 at full scale without the limiter: held at -1 dBFS instead.
    QTest::newRow("a loud file at +12 dB: limited") << "file" << 12.0 << 0.5 << 0.891 << false;
}

// Whatever gain the units above ask for, the samples stay numbers, no louder than the bounds
// allow and below full scale.
void TestEngine::gainsStayWithinTheirBounds() {
    QFETCH(QString, how);
    QFETCH(double, db);
    QFETCH(double, amplitude);
    QFETCH(double, heard);
    QFETCH(bool, refused);
    if (refused) QTest::ignoreMessage(QtWarningMsg, QRegularExpression("abgelehnt"));
    MediaPlayer player;
    if (how == "lookup") player.setFileGainLookup([db](const QString&) { return db; });
    open(player, tone(900, 2500, amplitude));
    const int64_t played = rec.now();
    player.Play();
    QTRY_VERIFY(player.Position() > 300);
    const int64_t changed = rec.now();
    if (how == "file") player.setFileGain(db, 0);
    if (how == "duck") player.setDuckGain(db, 0);
    const Recording r = recordUntil(rec, changed + ms(900));
    player.Stop();

    const double level = r.steadyLevel(900, changed + ms(250), changed + ms(850));
    QVERIFY2(std::abs(level - heard) < 0.06 * heard,
             qPrintable(QString("level %1, expected %2").arg(level).arg(heard)));
    float peak = 0;
    for (int64_t i = played; i < r.size(); ++i)
        peak = std::max(peak, std::abs(r.samples()[size_t(i)]));
    QVERIFY2(peak < 0.9f, qPrintable(QString("peak %1").arg(peak)));
}

void TestEngine::idleOutputIsReleasedAndComesBackOnPlay() {
    MediaPlayer player;
    open(player, tone(600, 300, 0.5));
    QSignalSpy notices(&player, &MediaPlayer::OnNotify);
    player.Play();
    QTRY_VERIFY(soundServerStreams() > 0);
    QTRY_COMPARE(notices.count(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(soundServerStreams(), 0, AudioOutput::idleReleaseMs + 3000);

    open(player, tone(700, 600, 0.5));
    const int64_t played = rec.now();
    player.Play();
    const Recording r = recordUntil(rec, played + ms(500));
    const int64_t onset = r.toneOnset(700, played, 0.1);
    QVERIFY(onset >= 0);
    QVERIFY2(Recorder::toMs(onset - played) < 200,
             qPrintable(QString("sounded after %1 ms").arg(Recorder::toMs(onset - played))));
    QTRY_COMPARE(notices.count(), 2);
    QCOMPARE(player.Error(), 0);
}

MUSIK_TEST_MAIN(TestEngine)
#include "tst_engine.moc"
