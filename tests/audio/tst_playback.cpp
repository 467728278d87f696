// What the sound server really played: the right tone at the right level and speed, two
// players at once, silence right after Stop, no gap from a blocked GUI thread, and the tail
// of a finished song sounding on into the next.
#include "audio/mediaplayer.h"
#include "platform/mci.h"
#include "support/audio_fixtures.h"
#include "support/playinturn.h"
#include "support/recorder.h"
#include "support/testenv.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QThread>

namespace {
void setVolume(MediaPlayer& player, int value) {
    QCOMPARE(sendVolume(player.DeviceID(), value), MMSYSERR_NOERROR);
}

// Waits for the running play's notice, then lets the output drain into the recording: the
// notice comes shortly before the last frame is taken by the output, and before it sounds.
Recording recordToEnd(Recorder& rec, MediaPlayer& player) {
    QSignalSpy notices(&player, &MediaPlayer::OnNotify);
    if (!notices.wait(player.Length() + 5000)) qWarning("no notice");
    const int64_t until = rec.now() + Recorder::toFrames(500);
    if (!QTest::qWaitFor([&] { return rec.frames() > until; }, 5000)) qWarning("recorder stalled");
    return rec.recording();
}

Recording playToEnd(Recorder& rec, MediaPlayer& player) {
    player.Play();
    return recordToEnd(rec, player);
}
} // namespace

class TestPlayback : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    // A dropout of the engine's own making fails any test; the sound server's are judged apart.
    void init() { QTest::failOnWarning(QRegularExpression("Aussetzer")); }
    void volumeSetsTheLevel_data();
    void volumeSetsTheLevel();
    void otherRatesPlayAtTheRightPitchAndSpeed_data();
    void otherRatesPlayAtTheRightPitchAndSpeed();
    void twoPlayersSoundAtTheirOwnVolumes();
    void endingCommandSilencesAtOnce_data();
    void endingCommandSilencesAtOnce();
    void newPlayStartsAtTheLastVolume_data();
    void newPlayStartsAtTheLastVolume();
    void blockedGuiThreadCausesNoGap();
    void finishedSongsAreFollowedWithoutGap();

private:
    Recorder rec;
};

void TestPlayback::initTestCase() {
    QVERIFY2(rec.start(), "parec records nothing");
}

void TestPlayback::volumeSetsTheLevel_data() {
    QTest::addColumn<int>("volume");
    QTest::newRow("0") << 0;
    QTest::newRow("500") << 500;
    QTest::newRow("1000") << 1000;
}

void TestPlayback::volumeSetsTheLevel() {
    QFETCH(int, volume);
    MediaPlayer player;
    player.FileName = tone(1000, 800).path;
    player.Open();
    setVolume(player, volume);
    const int64_t start = rec.now();
    const Recording r = playToEnd(rec, player);
    if (volume == 0) {
        QVERIFY(r.rms(start, r.size()) < 1e-4);
        return;
    }
    const int64_t onset = r.toneOnset(1000, start);
    QVERIFY(onset >= 0);
    const double expected = 0.5 * volume / 1000.0;
    const double level = r.steadyLevel(1000, onset + ms(100), onset + ms(700));
    QVERIFY2(qAbs(level - expected) < 0.1 * expected,
             qPrintable(QString("level %1, expected %2").arg(level).arg(expected)));
}

void TestPlayback::otherRatesPlayAtTheRightPitchAndSpeed_data() {
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("channels");
    QTest::newRow("32 kHz stereo") << 32000 << 2;
    QTest::newRow("48 kHz stereo") << 48000 << 2;
    QTest::newRow("44.1 kHz mono") << 44100 << 1;
    QTest::newRow("32 kHz mono") << 32000 << 1;
}

void TestPlayback::otherRatesPlayAtTheRightPitchAndSpeed() {
    QFETCH(int, rate);
    QFETCH(int, channels);
    MediaPlayer player;
    const ToneFile file = tone(880, 600, 0.5, rate, channels);
    player.FileName = file.path;
    player.Open();
    const int64_t start = rec.now();
    const Recording r = playToEnd(rec, player);
    const int64_t onset = r.onset(start);
    const int64_t last = r.lastSound(start, r.size());
    QVERIFY(onset >= 0);
    // Right speed: the heard duration; right pitch: the level at 880 Hz, not at a shifted one.
    QVERIFY2(qAbs(r.heardMs(onset, last) - file.lengthMs()) < 15,
             qPrintable(QString("heard %1 ms").arg(r.heardMs(onset, last))));
    const double level = r.steadyLevel(880, onset + ms(50), last - ms(50));
    QVERIFY2(level > 0.45, qPrintable(QString("level %1").arg(level)));
    QVERIFY(r.level(880.0 * rate / 44100, onset + ms(50), last - ms(50)) < 0.05 || rate == 44100);
}

void TestPlayback::twoPlayersSoundAtTheirOwnVolumes() {
    MediaPlayer low, high;
    low.FileName = tone(500, 1500, 0.4).path;
    high.FileName = tone(1700, 1500, 0.4).path;
    low.Open();
    high.Open();
    setVolume(high, 250);
    const int64_t start = rec.now();
    low.Play();
    high.Play();
    QTRY_VERIFY(low.Position() > 600);
    const int64_t change = rec.now();
    setVolume(high, 1000);
    setVolume(low, 500);
    const Recording r = recordToEnd(rec, low);
    const int64_t onset = r.onset(start);
    QVERIFY(onset >= 0);
    QVERIFY(change - onset > ms(400));
    auto near = [](double a, double b) { return qAbs(a - b) < 0.1 * b; };
    const double lowBefore = r.steadyLevel(500, onset + ms(50), change - ms(100));
    const double highBefore = r.steadyLevel(1700, onset + ms(50), change - ms(100));
    const double lowAfter = r.steadyLevel(500, change + ms(150), change + ms(500));
    const double highAfter = r.steadyLevel(1700, change + ms(150), change + ms(500));
    QVERIFY2(near(lowBefore, 0.4) && near(highBefore, 0.1) && near(lowAfter, 0.2) &&
                 near(highAfter, 0.4),
             qPrintable(QString("500 Hz %1 -> %2, 1700 Hz %3 -> %4")
                            .arg(lowBefore)
                            .arg(lowAfter)
                            .arg(highBefore)
                            .arg(highAfter)));
}

void TestPlayback::endingCommandSilencesAtOnce_data() {
    QTest::addColumn<QString>("command");
    QTest::newRow("Stop") << "Stop";
    QTest::newRow("Close") << "Close";
    QTest::newRow("Open") << "Open";
}

// What the decoder had queued ahead of the output goes too.
void TestPlayback::endingCommandSilencesAtOnce() {
    QFETCH(QString, command);
    MediaPlayer player;
    player.FileName = tone(660, 2000).path;
    player.Open();
    player.Play();
    QTRY_VERIFY(player.Position() > 300);
    const int64_t stopped = rec.now();
    if (command == "Stop") player.Stop();
    if (command == "Close") player.Close();
    if (command == "Open") player.Open();
    const int64_t until = rec.now() + ms(300);
    QTRY_VERIFY(rec.frames() > until);
    const Recording r = rec.recording();
    const int64_t last = r.lastSound(stopped - ms(100), r.size());
    QVERIFY(last >= 0);
    QVERIFY2(Recorder::toMs(last - stopped) < 80,
             qPrintable(
                 QString("sound %1 ms after %2").arg(Recorder::toMs(last - stopped)).arg(command)));
}

void TestPlayback::newPlayStartsAtTheLastVolume_data() {
    QTest::addColumn<int>("volume");
    QTest::newRow("0") << 0;
    QTest::newRow("300") << 300;
}

// The handlers set the slider's volume only after Play, when the output may already have
// started: the volume set on the file before must hold from the new file's first sample.
void TestPlayback::newPlayStartsAtTheLastVolume() {
    QFETCH(int, volume);
    MediaPlayer player;
    player.FileName = tone(750, 300).path;
    player.Open();
    setVolume(player, volume);
    player.Close();
    player.FileName = tone(1000, 700).path;
    player.Open();
    const int64_t start = rec.now();
    player.Play();
    QTRY_VERIFY(player.Position() > 50);
    setVolume(player, volume);
    const Recording r = recordToEnd(rec, player);
    if (volume == 0) {
        const int64_t heard = r.onset(start, 0.001);
        QVERIFY2(heard < 0,
                 qPrintable(QString("sound %1 ms after Play").arg(Recorder::toMs(heard - start))));
        return;
    }
    const int64_t onset = r.onset(start);
    QVERIFY(onset >= 0);
    const double expected = 0.5 * volume / 1000.0;
    const double level = r.steadyLevel(1000, onset, onset + ms(600));
    QVERIFY2(qAbs(level - expected) < 0.1 * expected,
             qPrintable(QString("level %1, expected %2").arg(level).arg(expected)));
    // A hiccup of the machine can only make a window quieter, never louder.
    const std::vector<double> levels = r.levels(1000, onset, onset + ms(600), 10);
    const auto loudest = std::max_element(levels.begin(), levels.end());
    QVERIFY2(*loudest < 1.1 * expected,
             qPrintable(
                 QString("level %1 at %2 ms").arg(*loudest).arg((loudest - levels.begin()) * 10)));
}

void TestPlayback::blockedGuiThreadCausesNoGap() {
    MediaPlayer first, second;
    first.FileName = tone(400, 2800, 0.5).path;
    second.FileName = tone(1300, 2800, 0.2).path;
    first.Open();
    second.Open();
    const int64_t start = rec.now();
    first.Play();
    second.Play();
    QTRY_VERIFY(first.Position() > 200);
    QThread::sleep(2); // the GUI thread does nothing at all
    const Recording r = recordToEnd(rec, first);
    const int64_t onset = r.onset(start);
    const int64_t last = r.lastSound(start, r.size());
    QVERIFY(onset >= 0);
    // A player that waited on the blocked GUI thread would fall silent for most of the block;
    // a dropout of a few tens of milliseconds comes from the sound server on a busy machine.
    const std::vector<Recording::Gap> gaps = r.gaps(onset, last, 50.0);
    QVERIFY2(gaps.empty(),
             qPrintable(QString("%1 ms gap %2 ms after the start")
                            .arg(gaps.empty() ? 0 : gaps.front().ms())
                            .arg(Recorder::toMs(gaps.empty() ? 0 : gaps.front().start - onset))));
    QVERIFY(r.steadyLevel(400, onset + ms(20), last - ms(20)) > 0.4);
    QVERIFY(r.steadyLevel(1300, onset + ms(20), last - ms(20)) > 0.15);
}

// Each natural end's notice opens and plays the next tone on the same player, as the
// continuous player does: the finished song's queued tail covers the handler, so the tones
// join without silence, and the new play's Position counts from its own first sample.
void TestPlayback::finishedSongsAreFollowedWithoutGap() {
    const std::vector<double> frequencies{400, 1000, 1600, 2200};
    std::vector<ToneFile> songs;
    for (double f : frequencies)
        songs.push_back(tone(f, 500));
    MediaPlayer player;
    size_t notices = 0;
    playInTurn(this, player, songs, notices);
    const int64_t start = rec.now();
    player.Play();
    QTRY_VERIFY_WITH_TIMEOUT(notices == 1 && player.Position() > 250, 5000);
    const int secondPosition = player.Position();
    const int64_t secondSampled = rec.now();
    QTRY_COMPARE_WITH_TIMEOUT(notices, songs.size(), 10000);
    const int64_t until = rec.now() + ms(500);
    QTRY_VERIFY(rec.frames() > until);
    const Recording r = rec.recording();

    std::vector<int64_t> onsets;
    for (double f : frequencies)
        onsets.push_back(r.toneOnset(f, onsets.empty() ? start : onsets.back() + ms(250)));
    QVERIFY(std::is_sorted(onsets.begin(), onsets.end()) && onsets.front() >= start);
    const int64_t aLast = r.lastSound(onsets[0], onsets[1]);
    QVERIFY2(
        Recorder::toMs(aLast - onsets[0]) > songs[0].lengthMs() - 15,
        qPrintable(QString("first song heard for %1 ms").arg(Recorder::toMs(aLast - onsets[0]))));
    const int heard = int(Recorder::toMs(secondSampled - onsets[1]));
    qInfo("second song: Position %d ms, heard %d ms", secondPosition, heard);
    QVERIFY2(qAbs(secondPosition - heard) < 80,
             qPrintable(QString("Position %1 ms, heard %2 ms").arg(secondPosition).arg(heard)));

    // A loaded machine may hold up one handler past the queued tail; a player that leaves a
    // gap at every advance fails.
    QStringList found;
    for (const Recording::Gap& gap : r.gapsAtJoins({onsets.begin() + 1, onsets.end()}))
        found << QString::number(gap.ms(), 'f', 1);
    qInfo("gaps at the advances (ms): %s", qPrintable(found.join(' ')));
    QVERIFY2(found.size() <= 1, qPrintable(found.join(' ')));
}

MUSIK_TEST_MAIN(TestPlayback)
#include "tst_playback.moc"
