// What the sound server really played for the single titles: the slot's tone at the level of
// its slider, silence at 0 while bar and time run, a title played to its end, and background
// music that sounds on unchanged across a single title.
#include "slotview.h"
#include "support/audio_fixtures.h"
#include "support/recorder.h"

namespace {
// The tone's level as the median of 50 ms windows, so that a dropout of a starved machine
// does not pass for a wrong volume.
double level(const Recording& r, double frequency, int64_t from, int64_t to) {
    return r.steadyLevel(frequency, from, to, 50);
}

bool near(double level, double expected) {
    return qAbs(level - expected) < 0.1 * expected;
}
} // namespace

class TestSound : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void toneAtTheSlidersLevel_data();
    void toneAtTheSlidersLevel();
    void sliderChangesTheLevelAtOnce();
    void titlePlayedToItsEndReturnsToIdle();
    void backgroundPlaysOnAcrossASingleTitle();

private:
    Recorder rec;
};

void TestSound::initTestCase() {
    QVERIFY2(rec.start(), "parec records nothing");
}

void TestSound::toneAtTheSlidersLevel_data() {
    QTest::addColumn<int>("volume");
    QTest::newRow("1000") << 1000;
    QTest::newRow("400") << 400;
    QTest::newRow("0") << 0;
}

void TestSound::toneAtTheSlidersLevel() {
    QFETCH(int, volume);
    ProgramFolder folder;
    TfrmMusik frm;
    frm.show();
    // Moved while idle: no device to act on, no message; the start applies it.
    NoModalGuard guard;
    frm.TrackBarPlayer1->setValue(volume);
    frm.SiegerFileName = tone(1000, 2500).path;
    const int64_t start = rec.now();
    QTest::mouseClick(frm.btnPlaySieger, Qt::LeftButton);
    QCOMPARE(playingDeviation(frm, folder, 2), QString());
    QCOMPARE(frm.Label13->text(), QString("0:02 min."));
    // Counting down; a starved machine may skip a tick.
    QTRY_VERIFY_WITH_TIMEOUT(frm.Label13->text() != "0:02 min.", 5000);
    QVERIFY(frm.Label13->text() == "0:01 min." || frm.Label13->text() == "0:00 min.");
    QVERIFY(frm.ProgressBar5->value() >= 1000);
    const Recording r = recordedUntil(rec, 0);
    QTest::mouseClick(frm.btnStopSiegerf, Qt::LeftButton);
    QCOMPARE(guard.seen, QString());

    if (volume == 0) {
        QVERIFY2(r.rms(start, r.size()) < 1e-4,
                 qPrintable(QString("rms %1, sound from %2 to %3 ms")
                                .arg(r.rms(start, r.size()))
                                .arg(Recorder::toMs(r.onset(start) - start))
                                .arg(Recorder::toMs(r.lastSound(start, r.size()) - start))));
        return;
    }
    const int64_t onset = r.toneOnset(1000, start, 0.02);
    QVERIFY(onset >= 0);
    const double heard = level(r, 1000, onset + ms(100), onset + ms(700));
    QVERIFY2(near(heard, 0.5 * volume / 1000.0), qPrintable(QString("level %1").arg(heard)));
}

void TestSound::sliderChangesTheLevelAtOnce() {
    ProgramFolder folder;
    TfrmMusik frm;
    frm.show();
    frm.TrackBarPlayer1->setValue(1000);
    frm.EroeffnungFileName = tone(800, 2000).path;
    const int64_t start = rec.now();
    QTest::mouseClick(frm.btnPlayEroeffnung, Qt::LeftButton);
    QTRY_VERIFY(frm.MediaPlayer1->Position() > 700);
    const int64_t moved = rec.now();
    frm.TrackBarPlayer1->setValue(250);
    const Recording r = recordedUntil(rec, 500);
    QTest::mouseClick(frm.btnStopEroeffnung, Qt::LeftButton);
    const int64_t onset = r.toneOnset(800, start);
    QVERIFY(onset >= 0 && moved - onset > ms(400));
    const double before = level(r, 800, onset + ms(100), moved - ms(100));
    const double after = level(r, 800, moved + ms(100), moved + ms(400));
    QVERIFY2(near(before, 0.5) && near(after, 0.125),
             qPrintable(QString("%1 -> %2").arg(before).arg(after)));
}

void TestSound::titlePlayedToItsEndReturnsToIdle() {
    ProgramFolder folder;
    TfrmMusik frm;
    frm.show();
    frm.TrackBarPlayer1->setValue(1000);
    const ToneFile file = tone(1200, 800);
    frm.EinrittFileName = file.path;
    const int64_t start = rec.now();
    QTest::mouseClick(frm.btnPlayEinritt, Qt::LeftButton);
    QCOMPARE(playingDeviation(frm, folder, 1), QString());
    QTRY_COMPARE_WITH_TIMEOUT(idleDeviation(frm, folder), QString(), 10000);
    const Recording r = recordedUntil(rec, 300);
    const int64_t onset = r.onset(start);
    const int64_t last = r.lastSound(start, r.size());
    QVERIFY(onset >= 0);
    // The whole title was heard (a starved machine can only stretch it).
    const double heard = Recorder::toMs(last - onset);
    QVERIFY2(heard > file.lengthMs() - 30 && heard < file.lengthMs() + 300,
             qPrintable(QString("heard %1 ms").arg(heard)));
    QVERIFY(near(level(r, 1200, onset + ms(50), last - ms(50)), 0.5));
}

void TestSound::backgroundPlaysOnAcrossASingleTitle() {
    ProgramFolder folder;
    TfrmMusik frm;
    frm.show();
    frm.TrackBarPlayer1->setValue(400);
    frm.EhrenrundeFileName = tone(1000, 700).path;
    frm.EroeffnungFileName = tone(1000, 2000).path;
    // The continuous player, driven directly and without notices, so that only the single
    // titles' handlers run.
    frm.MediaPlayer2->FileName = tone(300, 3000, 0.3).path;
    frm.MediaPlayer2->Open();
    frm.MediaPlayer2->setNotify(false);
    const int64_t start = rec.now();
    frm.MediaPlayer2->Play();
    QTRY_VERIFY(frm.MediaPlayer2->Position() > 300);
    QTest::mouseClick(frm.btnPlayEhrenrunde, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(idleDeviation(frm, folder), QString(), 10000);
    QTest::mouseClick(frm.btnPlayEroeffnung, Qt::LeftButton);
    QTRY_VERIFY(frm.MediaPlayer1->Position() > 300);
    QTest::mouseClick(frm.btnStopEroeffnung, Qt::LeftButton);
    const int positionAfter = frm.MediaPlayer2->Position();
    const Recording r = recordedUntil(rec, 200);
    frm.MediaPlayer2->Stop();
    frm.MediaPlayer2->Close();

    QVERIFY(positionAfter > 1000);
    const int64_t onset = r.toneOnset(300, start);
    QVERIFY(onset >= 0);
    const int64_t end = onset + ms(positionAfter);
    // No pause, and its own level before, under and after the single titles.
    QVERIFY(r.gaps(onset, end, 100.0).empty());
    const int64_t third = (end - onset) / 3;
    for (int64_t from = onset + ms(20); from + third <= end; from += third)
        QVERIFY2(near(level(r, 300, from, from + third - ms(20)), 0.3),
                 qPrintable(QString("background at %1").arg(level(r, 300, from, from + third))));
    // The single title at its own slider's level.
    const int64_t single = r.toneOnset(1000, onset);
    QVERIFY(single >= 0);
    QString levels;
    for (double level : r.levels(1000, single, single + ms(700), 50))
        levels += QString::number(level, 'f', 3) + ' ';
    QVERIFY2(near(level(r, 1000, single + ms(50), single + ms(600)), 0.2), qPrintable(levels));
}

MUSIK_TEST_MAIN(TestSound)
#include "tst_sound.moc"
