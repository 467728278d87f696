// A whole evening as the operator runs it, heard at the sound server: the background list
// started by double-click and advancing, the winners' fanfare on top of it, its end leaving
// the background music alone, the switch to the break list, and Stop.
#include "app/musik.h"
#include "audio/mediaplayer.h"
#include "support/audio_fixtures.h"
#include "support/recorder.h"
#include "support/testenv.h"

#include <QRegularExpression>
#include <QSignalSpy>

namespace {
constexpr int songMs = 800;
constexpr double bg0 = 440, bg1 = 660, br0 = 1000, br1 = 1500, fanfare = 2200;
// Half the levels the sliders give, so that a neighbouring tone's leakage never counts.
constexpr double backgroundOnset = 0.1, singleOnset = 0.2;

void doubleClickItem(ListBox* list, int index) {
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, list->entryRect(index).center());
}

// Frames of the recording where the tone at `frequency` sounds steadily.
double levelAround(const Recording& r, double frequency, int64_t onset, int ms) {
    return r.steadyLevel(frequency, onset + Recorder::toFrames(60),
                         onset + Recorder::toFrames(ms - 60));
}
} // namespace

class TestEvening : public QObject {
    Q_OBJECT
private slots:
    void init() { QTest::failOnWarning(QRegularExpression("Aussetzer")); }
    void aTypicalEvening();
};

void TestEvening::aTypicalEvening() {
    ProgramFolder folder;
    folder.write("hintergrund.ls",
                 (tone(bg0, songMs).path + "\r\n" + tone(bg1, songMs).path + "\r\n").toUtf8());
    folder.write("pausen.ls",
                 (tone(br0, songMs).path + "\r\n" + tone(br1, songMs).path + "\r\n").toUtf8());
    folder.write("hufklang.INI",
                 ("[Musik]\r\nSieger=" + tone(fanfare, 1200).path + "\r\nVolumen2=400\r\n" +
                  "Volumen1=900\r\nHintergrundFileName=" + folder.file("hintergrund.ls") +
                  "\r\nPausenFileName=" + folder.file("pausen.ls") + "\r\n")
                     .toUtf8());
    Recorder rec;
    QVERIFY(rec.start());
    TfrmMusik frm;
    frm.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frm));
    QCOMPARE(frm.ListBox1->count(), 2);
    QSignalSpy singles(frm.MediaPlayer1, &MediaPlayer::OnNotify);

    const int64_t start = rec.now();
    doubleClickItem(frm.ListBox1, 0);
    QTRY_COMPARE_WITH_TIMEOUT(frm.SongIndex, 2, 5000); // background advanced to bg1
    QTest::qWait(400);
    QTest::mouseClick(frm.btnPlaySieger, Qt::LeftButton);
    QVERIFY(frm.btnStopSiegerf->isEnabled());
    QTRY_COMPARE_WITH_TIMEOUT(singles.count(), 1, 5000);
    QTRY_VERIFY(!frm.btnStopSiegerf->isEnabled());
    QVERIFY(frm.AutoWeiter);
    QVERIFY(frm.Timer2->isActive());
    QCOMPARE(frm.AktiveListe, frm.ListBox1);
    QTRY_VERIFY(!folder.exists("xc3.mp3"));

    QTRY_COMPARE_WITH_TIMEOUT(frm.SongIndex, 1, 5000); // wrapped to bg0
    QTest::qWait(200);
    const int64_t switchAt = rec.now();
    doubleClickItem(frm.ListBox2, 0);
    QCOMPARE(frm.AktiveListe, frm.ListBox2);
    QTRY_COMPARE_WITH_TIMEOUT(frm.SongIndex, 2, 5000); // break list advanced to br1
    QTest::qWait(650);
    const int64_t stopAt = rec.now();
    QTest::mouseClick(frm.btnMediaplayer2Stop, Qt::LeftButton); // disabled: break list plays
    QTest::mouseClick(frm.btnMediaPlayer2PausenMusikStop, Qt::LeftButton);
    QVERIFY(!frm.AutoWeiter);
    const int64_t until = rec.now() + Recorder::toFrames(300);
    QTRY_VERIFY(rec.frames() > until);
    const Recording r = rec.recording();

    // Each tone in its order, the background ones at the right slider's level.
    const int64_t onBg0 = r.toneOnset(bg0, start, backgroundOnset);
    const int64_t onBg1 = r.toneOnset(bg1, onBg0, backgroundOnset);
    const int64_t onFanfare = r.toneOnset(fanfare, onBg1, singleOnset);
    const int64_t onBg0Again =
        r.toneOnset(bg0, onBg1 + Recorder::toFrames(songMs / 2), backgroundOnset);
    const int64_t onBr0 = r.toneOnset(br0, switchAt, backgroundOnset);
    const int64_t onBr1 = r.toneOnset(br1, onBr0, backgroundOnset);
    for (int64_t onset : {onBg0, onBg1, onFanfare, onBg0Again, onBr0, onBr1})
        QVERIFY(onset >= 0);
    QVERIFY(onBg0 < onBg1 && onBg1 < onFanfare && onBg1 < onBg0Again && onBg0Again < onBr0 &&
            onBr0 < onBr1);
    QVERIFY(qAbs(Recorder::toMs(onBg1 - onBg0) - songMs) < 30);
    QVERIFY(qAbs(Recorder::toMs(onBr1 - onBr0) - songMs) < 30);
    const double background = 0.5 * 400 / 1000, single = 0.5 * 900 / 1000;
    QVERIFY(qAbs(levelAround(r, bg0, onBg0, songMs) - background) < 0.2 * background);
    QVERIFY(qAbs(levelAround(r, br1, onBr1, 300) - background) < 0.2 * background);

    // Both players at once, each at its own level: fanfare and background together.
    const int64_t both = onFanfare + Recorder::toFrames(50);
    const int64_t bothEnd = std::min(onFanfare + Recorder::toFrames(1150), onBg0Again);
    QVERIFY(bothEnd - both > Recorder::toFrames(200));
    QVERIFY(qAbs(r.steadyLevel(fanfare, both, bothEnd) - single) < 0.2 * single);
    const double underneath =
        std::max(r.steadyLevel(bg1, both, bothEnd), r.steadyLevel(bg0, both, bothEnd));
    QVERIFY(qAbs(underneath - background) < 0.2 * background);

    // No gap at the advances, silence after Stop. A dropout elsewhere in a song is the sound
    // server's on a busy machine; the engine reports one of its own making, which fails the test.
    const auto gaps = r.gapsAtJoins({onBg1, onBg0Again, onBr1});
    QVERIFY2(gaps.empty(),
             qPrintable(QString("gap of %1 ms at %2 ms")
                            .arg(gaps.empty() ? 0 : gaps[0].ms())
                            .arg(gaps.empty() ? 0 : Recorder::toMs(gaps[0].start - start))));
    QVERIFY(r.rms(stopAt + Recorder::toFrames(150), r.size()) < 1e-3);
}

MUSIK_TEST_MAIN(TestEvening)
#include "tst_evening.moc"
