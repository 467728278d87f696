// The pre-listen slider's jump, on the engine's own sample path with a clock the test moves: in
// every format, forward and back, the sound goes on at once from the chosen place, so that what
// is left to hear is the rest of the file from there. A long MP3 without a length tag, once
// measured, lands as close without reading its way there.
#include "audio/mediaplayer.h"
#include "audio/offlineclock.h"
#include "support/audio_fixtures.h"
#include "support/format_fixtures.h"
#include "support/testenv.h"

#include <cmath>

namespace {
constexpr int rate = AudioOutput::rate;

// The first and the last frame at or after `from` where output 0 sounds; -1 when none does.
std::pair<int64_t, int64_t> soundingSpan(const OfflineClock& clock, int64_t from) {
    const std::vector<float>& mix = clock.mixed(0);
    int64_t first = -1, last = -1;
    for (int64_t f = from; 2 * f < int64_t(mix.size()); ++f)
        if (std::abs(mix[size_t(2 * f)]) > 0.01) {
            if (first < 0) first = f;
            last = f;
        }
    return {first, last};
}
} // namespace

class TestPrelistenSeek : public QObject {
    Q_OBJECT
private slots:
    void jumpLandsWhereAsked_data();
    void jumpLandsWhereAsked();
};

void TestPrelistenSeek::jumpLandsWhereAsked_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("lengthMs");
    QTest::addColumn<int>("playedMs"); // before the jump
    QTest::addColumn<int>("targetMs");
    for (Format format : allFormats()) {
        FormatTone wanted;
        wanted.format = format;
        wanted.durationMs = 3000;
        const ToneFile file = formatFile(wanted);
        const QByteArray name = formatName(format).toUtf8();
        QTest::newRow(name + " forward") << file.path << file.lengthMs() << 300 << 2200;
        QTest::newRow(name + " back") << file.path << file.lengthMs() << 2500 << 700;
    }
    ToneSpec spec;
    spec.durationMs = 60000;
    const ToneFile longFile = repeatedToneFile(spec, 10);
    QTest::newRow("mp3 untagged, ten minutes, near the end")
        << longFile.path << longFile.lengthMs() << 300 << longFile.lengthMs() - 2000;
}

void TestPrelistenSeek::jumpLandsWhereAsked() {
    QFETCH(QString, path);
    QFETCH(int, lengthMs);
    QFETCH(int, playedMs);
    QFETCH(int, targetMs);
    OfflineClock clock;
    MediaPlayer player(clock);
    player.FileName = path;
    player.Open();
    player.Play();
    clock.advanceMs(playedMs);
    QVERIFY(player.Position() > 0);
    // A long file without a length tag is measured on a thread of its own; once it is, its
    // frames' places are known as well.
    QTRY_COMPARE(player.Length(), lengthMs);

    const int64_t jumped = clock.now();
    player.setJumpTo(targetMs);
    player.Play();
    clock.advanceMs(lengthMs - targetMs + 1000);
    const auto [first, last] = soundingSpan(clock, jumped);
    QVERIFY(first >= 0);
    // It sounds on within a period or two, and what follows is the rest of the file.
    QVERIFY2(first - jumped < rate * 60 / 1000,
             qPrintable(QString("silent for %1 ms").arg((first - jumped) * 1000 / rate)));
    // From the jump to the last sound: the rest of the file, and the period the jump waited.
    const double heard = double(last - jumped) * 1000 / rate;
    const double expected = lengthMs - targetMs;
    const double period = AudioOutput::defaultPeriodFrames * 1000.0 / rate;
    QVERIFY2(
        heard >= expected - 30 && heard <= expected + period + 30,
        qPrintable(QString("heard %1 ms after the jump, expected %2").arg(heard).arg(expected)));
}

MUSIK_TEST_MAIN(TestPrelistenSeek)
#include "tst_prelistenseek.moc"
