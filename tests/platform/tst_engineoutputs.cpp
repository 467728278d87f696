// An output device per player: the test's sound server gets a second null sink "Zwei"; the
// list plays there and the single titles on the default sink, a device missing at start or
// vanishing mid-song falls back to the default with a message, and the music goes on.
#include "app/musik.h"
#include "platform/mediaplayer.h"
#include "support/audio_fixtures.h"
#include "support/engine_support.h"
#include "support/recorder.h"
#include "support/testenv.h"

#include <QPushButton>
#include <QSignalSpy>

namespace {
constexpr int64_t ms(double value) {
    return int64_t(value * Recording::rate / 1000.0);
}

void startList(TfrmMusik& frm, double frequency) {
    frm.TrackBarPlayer2->setValue(1000);
    frm.ListBox1->setEntries({tone(frequency, 4000).path});
    frm.ListBox1->selectIndex(0);
    QTest::mouseClick(frm.btnMediaPlayer2Start, Qt::LeftButton);
}
} // namespace

class TestEngineOutputs : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void eachPlayerSoundsOnItsOwnDevice();
    void missingDeviceAtStartFallsBackToTheDefault();
    void vanishedDeviceFallsBackAndTheMusicGoesOn();

private:
    Recorder rec; // the default sink
};

void TestEngineOutputs::initTestCase() {
    QVERIFY2(rec.start(), "parec records nothing");
}

void TestEngineOutputs::eachPlayerSoundsOnItsOwnDevice() {
    ExtraSink zwei("Zwei");
    QVERIFY(zwei.loaded());
    QTRY_VERIFY(MediaPlayer::outputDevices().contains("Zwei"));
    MonitorRecorder second("Zwei");
    QVERIFY(second.start());
    ProgramFolder folder;
    TfrmMusik frm;
    frm.show();
    Options options = frm.options;
    options.outputMusic = "Zwei";
    frm.setOptions(options);
    QSignalSpy problems(frm.MediaPlayer2, &MediaPlayer::outputProblem);
    const int64_t from = rec.now();
    startList(frm, 440);
    frm.TrackBarPlayer1->setValue(1000);
    frm.SiegerFileName = tone(1300, 1500).path;
    QTest::mouseClick(frm.btnPlaySieger, Qt::LeftButton);
    QTRY_VERIFY(frm.MediaPlayer1->Position() > 1000);
    const Recording onDefault = rec.recording();
    const Recording onSecond = second.recording();
    const int64_t title = onDefault.toneOnset(1300, from);
    QVERIFY2(title >= 0 && onDefault.steadyLevel(1300, title, onDefault.size()) > 0.4,
             "title not on the default");
    QVERIFY2(onDefault.level(440, from, onDefault.size()) < 0.01, "list on the default");
    const int64_t list = onSecond.toneOnset(440, 0);
    QVERIFY2(list >= 0 && onSecond.steadyLevel(440, list, onSecond.size()) > 0.4,
             "list not on Zwei");
    QVERIFY2(onSecond.level(1300, 0, onSecond.size()) < 0.01, "title on Zwei");
    QCOMPARE(problems.count(), 0);
    QTest::mouseClick(frm.btnMediaplayer2Stop, Qt::LeftButton);
}

void TestEngineOutputs::missingDeviceAtStartFallsBackToTheDefault() {
    ProgramFolder folder;
    folder.write("hufklang.INI", "[Musik]\r\nAusgabeMusik=Gibt es nicht\r\n");
    TfrmMusik frm;
    frm.show();
    QCOMPARE(frm.options.outputMusic, QString("Gibt es nicht"));
    QSignalSpy problems(frm.MediaPlayer2, &MediaPlayer::outputProblem);
    const int64_t from = rec.now();
    startList(frm, 550);
    QTRY_COMPARE(problems.count(), 1);
    const QString message = problems.at(0).at(0).toString();
    QVERIFY2(message.contains("„Gibt es nicht“") && message.contains("Standardausgabe"),
             qPrintable(message));
    QTRY_VERIFY(rec.frames() > from + ms(800));
    const Recording r = rec.recording();
    QVERIFY(r.steadyLevel(550, from + ms(300), r.size()) > 0.4);
    // Said once, not at every song.
    QTest::mouseClick(frm.btnMediaplayer2Stop, Qt::LeftButton);
    startList(frm, 550);
    QTest::qWait(300);
    QCOMPARE(problems.count(), 1);
    QTest::mouseClick(frm.btnMediaplayer2Stop, Qt::LeftButton);
}

void TestEngineOutputs::vanishedDeviceFallsBackAndTheMusicGoesOn() {
    ExtraSink zwei("Zwei");
    QVERIFY(zwei.loaded());
    QTRY_VERIFY(MediaPlayer::outputDevices().contains("Zwei"));
    ProgramFolder folder;
    TfrmMusik frm;
    frm.show();
    Options options = frm.options;
    options.outputMusic = "Zwei";
    frm.setOptions(options);
    QSignalSpy problems(frm.MediaPlayer2, &MediaPlayer::outputProblem);
    QSignalSpy notices(frm.MediaPlayer2, &MediaPlayer::OnNotify);
    startList(frm, 660);
    QTRY_VERIFY(frm.MediaPlayer2->Position() > 500);
    const int64_t vanished = rec.now();
    zwei.unload();
    QTRY_COMPARE_WITH_TIMEOUT(problems.count(), 1, 5000);
    const QString message = problems.at(0).at(0).toString();
    QVERIFY2(message.contains("„Zwei“") && message.contains("Standardausgabe"),
             qPrintable(message));
    QTRY_VERIFY(rec.frames() > rec.now() + ms(600) || rec.frames() > vanished + ms(1200));
    const Recording r = rec.recording();
    QVERIFY2(r.steadyLevel(660, vanished + ms(500), r.size()) > 0.4, "the music stopped");
    QCOMPARE(notices.count(), 0);
    QCOMPARE(frm.MediaPlayer2->Error(), 0);
    QTest::mouseClick(frm.btnMediaplayer2Stop, Qt::LeftButton);
}

MUSIK_TEST_MAIN(TestEngineOutputs)
#include "tst_engineoutputs.moc"
