// Ducking as heard at the sound server, with a background tone and a title of another tone:
// the background drops by the set dB while the title sounds and returns after its end, an
// early Stop, a Stop with a fade and a failed start; 0 dB leaves it alone, a slider moved
// while ducked keeps its effect, a stop of both players fades from the ducked level, and music
// started under a title starts ducked.
#include "desk/stopall.h"
#include "mixview.h"
#include "support/audio_fixtures.h"

#include <algorithm>

namespace {
constexpr double background = 300;
constexpr double title = 1000;

enum class Ending { End, Stop, FadedStop, Failed };

ToneFile backgroundTone() {
    ToneSpec spec;
    spec.frequency = background;
    spec.durationMs = 7000;
    spec.amplitude = 0.3;
    return toneFile(spec);
}

// The window with the background tone playing from its list at full volume.
void startBackground(TfrmMusik& frm, int duckDb) {
    frm.show();
    frm.TrackBarPlayer1->setValue(400);
    frm.TrackBarPlayer2->setValue(1000);
    setMixing(frm, std::nullopt, std::nullopt, duckDb);
    makeBackgroundList(frm, {backgroundTone().path});
    doubleClickItem(frm.ListBox1, 0);
    QTRY_VERIFY(frm.MediaPlayer2->Position() > 700);
}

QString levelsText(const Recording& r, int64_t from) {
    return levelsText(r, background, from, r.size(), true);
}
} // namespace

Q_DECLARE_METATYPE(Ending)

class TestDucking : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void backgroundStepsAsideForATitle_data();
    void backgroundStepsAsideForATitle();
    void sliderMovedWhileDuckedKeepsItsEffect();
    void stopOfBothFadesFromTheDuckedLevel();
    void musicStartedUnderATitleStartsDucked();

private:
    Recorder rec;
};

void TestDucking::initTestCase() {
    QVERIFY2(rec.start(), "parec records nothing");
}

void TestDucking::backgroundStepsAsideForATitle_data() {
    QTest::addColumn<int>("duckDb");
    QTest::addColumn<Ending>("ending");
    QTest::newRow("12 dB, title ends") << 12 << Ending::End;
    QTest::newRow("20 dB, early Stop") << 20 << Ending::Stop;
    QTest::newRow("6 dB, Stop with a fade") << 6 << Ending::FadedStop;
    QTest::newRow("12 dB, failed start") << 12 << Ending::Failed;
    QTest::newRow("0 dB, title ends") << 0 << Ending::End;
}

void TestDucking::backgroundStepsAsideForATitle() {
    QFETCH(int, duckDb);
    QFETCH(Ending, ending);
    ProgramFolder folder;
    TfrmMusik frm;
    startBackground(frm, duckDb);
    frm.SiegerFileName = ending == Ending::Failed ? corruptMp3File() : tone(title, 1500).path;
    if (ending == Ending::FadedStop) frm.MediaPlayer1->setStopFade(500);
    QString boxText;
    if (ending == Ending::Failed) acceptNextMessageBox(nullptr, &boxText);

    const int64_t click = rec.now();
    QTest::mouseClick(frm.btnPlaySieger, Qt::LeftButton);
    if (ending == Ending::Stop || ending == Ending::FadedStop) {
        QTRY_VERIFY(frm.MediaPlayer1->Position() > 900);
        QTest::mouseClick(frm.btnStopSiegerf, Qt::LeftButton);
    }
    QTRY_VERIFY_WITH_TIMEOUT(frm.MediaPlayer1->DeviceID() == 0, 10000);
    const int64_t ended = rec.now();
    const Recording r = recordedUntil(rec, 1700);
    QTest::mouseClick(frm.btnMediaplayer2Stop, Qt::LeftButton);

    const QString levels = levelsText(r, click - ms(600));
    const double before = r.steadyLevel(background, click - ms(600), click - ms(50));
    QVERIFY2(before > 0.2, qPrintable(levels));
    const double after = r.steadyLevel(background, ended + ms(1200), ended + ms(1700));
    QVERIFY2(std::abs(dB(after / before)) < 1.0, qPrintable(levels));
    if (ending == Ending::Failed) {
        QVERIFY(!boxText.isEmpty());
        // The start fails within the click, and a wrong duck would be heard only after the
        // list's output lead: so each 300 ms (a duck's way down) from the click to the return
        // judged above holds the level, judged by its median, which a dropout does not move.
        const int64_t stretch = ms(300);
        for (int64_t at = click; at + stretch <= ended + ms(1200); at += stretch) {
            const double held = r.steadyLevel(background, at, at + stretch);
            QVERIFY2(std::abs(dB(held / before)) < 1.0, qPrintable(levels));
        }
        return;
    }
    const int64_t onset = r.toneOnset(title, click, 0.05);
    QVERIFY(onset >= 0 && ended - onset > ms(800));
    // Down within 300 ms of the title's first note; judged until just before its end.
    const double during = r.steadyLevel(background, onset + ms(350), ended - ms(150));
    QVERIFY2(std::abs(dB(during / before) + duckDb) < 1.0, qPrintable(levels));
    // Back up gently: a quarter second after the return begins it is still well below.
    if (duckDb > 0) {
        const std::vector<double> windows = r.levels(background, ended - ms(300), r.size(), 20);
        const auto rising = std::find_if(windows.begin(), windows.end(),
                                         [&](double level) { return dB(level / during) > 1.0; });
        QVERIFY2(rising != windows.end(), qPrintable(levels));
        const int64_t back = ended - ms(300) + ms(20) * (rising - windows.begin());
        const double returning = r.steadyLevel(background, back + ms(250), back + ms(450));
        QVERIFY2(dB(returning / before) < -2.0, qPrintable(levels));
    }
}

void TestDucking::sliderMovedWhileDuckedKeepsItsEffect() {
    ProgramFolder folder;
    TfrmMusik frm;
    startBackground(frm, 12);
    frm.SiegerFileName = tone(title, 2500).path;
    const int64_t click = rec.now();
    QTest::mouseClick(frm.btnPlaySieger, Qt::LeftButton);
    QTRY_VERIFY(frm.MediaPlayer1->Position() > 1000);
    QCOMPARE(frm.TrackBarPlayer2->value(), 1000); // ducking moves no slider
    const int64_t moved = rec.now();
    frm.TrackBarPlayer2->setValue(500);
    QTRY_VERIFY_WITH_TIMEOUT(frm.MediaPlayer1->DeviceID() == 0, 10000);
    const int64_t ended = rec.now();
    const Recording r = recordedUntil(rec, 1700);
    QTest::mouseClick(frm.btnMediaplayer2Stop, Qt::LeftButton);
    QCOMPARE(frm.TrackBarPlayer2->value(), 500);

    const QString levels = levelsText(r, click - ms(600));
    const double before = r.steadyLevel(background, click - ms(600), click - ms(50));
    const double under = r.steadyLevel(background, moved + ms(100), ended - ms(150));
    const double after = r.steadyLevel(background, ended + ms(1200), ended + ms(1700));
    // Half the volume is 6 dB, under the title and after it.
    QVERIFY2(std::abs(dB(under / before) + 18) < 1.0, qPrintable(levels));
    QVERIFY2(std::abs(dB(after / before) + 6) < 1.0, qPrintable(levels));
}

// Shift+Esc with a fade: the title's end lets the ducking return while the music fades, but
// the music falls from the level it was heard at and never rises first.
void TestDucking::stopOfBothFadesFromTheDuckedLevel() {
    ProgramFolder folder;
    TfrmMusik frm;
    startBackground(frm, 12);
    Options o = frm.options;
    o.fadeMs = 2000;
    frm.setOptions(o);
    frm.SiegerFileName = tone(title, 4000).path;
    QTest::mouseClick(frm.btnPlaySieger, Qt::LeftButton);
    QTRY_VERIFY(frm.MediaPlayer1->Position() > 900);
    const int64_t stopped = rec.now();
    stopAll(frm);
    const Recording r = recordedUntil(rec, 2600);

    const QString levels = levelsText(r, stopped - ms(500));
    const double ducked = r.steadyLevel(background, stopped - ms(400), stopped - ms(50));
    QVERIFY2(ducked > 0.05 && ducked < 0.1, qPrintable(levels));
    // A dropout of the server's only reads low, so the loudest window of the fade tells.
    const std::vector<double> fade = r.levels(background, stopped, stopped + ms(2000), 50);
    const double loudest = *std::max_element(fade.begin(), fade.end());
    QVERIFY2(dB(loudest / ducked) < 1.0, qPrintable(levels));
    QVERIFY2(r.level(background, stopped + ms(2300), stopped + ms(2600)) < 0.05 * ducked,
             qPrintable(levels));
}

// The list started while a title sounds, on an output that was idle: lowered from its first
// note, not a moment at full level.
void TestDucking::musicStartedUnderATitleStartsDucked() {
    ProgramFolder folder;
    TfrmMusik frm;
    frm.show();
    frm.TrackBarPlayer1->setValue(400);
    frm.TrackBarPlayer2->setValue(1000);
    setMixing(frm, std::nullopt, std::nullopt, 12);
    frm.SiegerFileName = tone(title, 4000).path;
    QTest::mouseClick(frm.btnPlaySieger, Qt::LeftButton);
    QTRY_VERIFY(frm.MediaPlayer1->Position() > 500);
    makeBackgroundList(frm, {backgroundTone().path});
    const int64_t started = rec.now();
    doubleClickItem(frm.ListBox1, 0);
    QTRY_VERIFY(frm.MediaPlayer2->Position() > 1200);
    const Recording r = recordedUntil(rec, 0);
    QTest::mouseClick(frm.btnMediaplayer2Stop, Qt::LeftButton);
    QTest::mouseClick(frm.btnStopSiegerf, Qt::LeftButton);

    const QString levels = levelsText(r, started);
    const int64_t onset = r.toneOnset(background, started, 0.02);
    QVERIFY2(onset >= 0, qPrintable(levels));
    // 0.3 at the slider, 0.075 lowered by 12 dB.
    const double ducked = r.steadyLevel(background, onset + ms(600), onset + ms(1000));
    QVERIFY2(std::abs(dB(ducked / 0.3) + 12) < 1.0, qPrintable(levels));
    for (double level : r.levels(background, onset, onset + ms(600), 20))
        QVERIFY2(dB(level / ducked) < 1.0, qPrintable(levels));
}

MUSIK_TEST_MAIN(TestDucking)
#include "tst_ducking.moc"
