// Fade on stop, heard at the sound server: with "Ausblenden" set, Stop, Esc, Shift+Esc and
// F11 let the sound fall over that time while the window shows the stopped state at once; 0
// stops at once; a start during a fade sounds at once, titles fired one after another with a
// long fade give way within a quarter second and never clip, and F10 while the background list
// plays switches at once and lets the background fall.
#include "deskwindow.h"

#include "support/recorder.h"

namespace {
// A tone still heard within [from, to): the median of its 20 ms windows (whole periods of every
// tone here), as one window over the span loses more than a dropout of a busy machine: the tone
// comes back shifted in phase and cancels part of itself. A dropout only reads low, so the
// checks that a tone is gone keep one window.
double heard(const Recording& r, double frequency, int64_t from, int64_t to) {
    return r.steadyLevel(frequency, from, to, 20);
}

QByteArray fadeSetting(int fadeMs) {
    return "Ausblenden=" + QByteArray::number(fadeMs) + "\r\n";
}

enum class StopBy { StopButton, Esc, ShiftEsc, F11 };
} // namespace

Q_DECLARE_METATYPE(StopBy)

class TestFade : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void stopFallsOverTheSetTime_data();
    void stopFallsOverTheSetTime();
    void startDuringAFadeSoundsAtOnce();
    void titlesFiredInTurnDoNotPileUp();
    void listCommandSwitchesWithTheFade();

private:
    Recorder rec;
};

void TestFade::initTestCase() {
    QVERIFY2(rec.start(), "parec records nothing");
}

void TestFade::stopFallsOverTheSetTime_data() {
    QTest::addColumn<int>("fadeMs");
    QTest::addColumn<StopBy>("stopBy");
    QTest::addColumn<bool>("single");     // a single title plays and is stopped
    QTest::addColumn<bool>("background"); // the background list plays and is stopped

    QTest::newRow("Stop button, no fade") << 0 << StopBy::StopButton << true << false;
    QTest::newRow("Esc, no fade") << 0 << StopBy::Esc << true << false;
    QTest::newRow("Stop button, 800 ms") << 800 << StopBy::StopButton << true << false;
    QTest::newRow("Esc, 800 ms") << 800 << StopBy::Esc << true << false;
    QTest::newRow("Shift+Esc, 800 ms, both players") << 800 << StopBy::ShiftEsc << true << true;
    QTest::newRow("F11, 1500 ms") << 1500 << StopBy::F11 << false << true;
}

void TestFade::stopFallsOverTheSetTime() {
    QFETCH(int, fadeMs);
    QFETCH(StopBy, stopBy);
    QFETCH(bool, single);
    QFETCH(bool, background);

    DeskWindow w(fadeSetting(fadeMs));
    TfrmMusik& frm = *w.frm;
    frm.TrackBarPlayer1->setValue(1000);
    frm.TrackBarPlayer2->setValue(1000);
    if (single) frm.btnPlayEroeffnungClick(&frm);
    if (background) frm.btnMediaPlayer2StartClick(&frm);
    QTest::qWait(700);

    const int64_t stopped = rec.now();
    switch (stopBy) {
    case StopBy::StopButton:
        QTest::mouseClick(frm.btnStopEroeffnung, Qt::LeftButton);
        break;
    case StopBy::Esc:
        pressKey(&frm, QKeySequence(Qt::Key_Escape));
        break;
    case StopBy::ShiftEsc:
        pressKey(&frm, QKeySequence(Qt::SHIFT | Qt::Key_Escape));
        break;
    case StopBy::F11:
        pressKey(&frm, QKeySequence(Qt::Key_F11));
        break;
    }
    // The window shows the stopped state at once, whatever the fade.
    QCOMPARE(idleDeviation(frm, w.folder), QString());
    if (background) VERIFY_STATE(frm, Player::Stopped);

    const Recording r = recordedUntil(rec, fadeMs + 500);
    QList<double> stoppedTones;
    if (single) stoppedTones << slotFrequency(0);
    if (background) stoppedTones << backgroundFrequency;
    for (double f : stoppedTones) {
        const double steady = r.steadyLevel(f, stopped - ms(500), stopped - ms(50));
        const QString levels = levelsText(r, f, stopped - ms(200), stopped + ms(fadeMs + 400));
        QVERIFY2(steady > 0.3, qPrintable(QString("%1 Hz before the stop: %2").arg(f).arg(steady)));
        // Silent once the fade is over; the output's own latency comes on top.
        const double after = r.level(f, stopped + ms(fadeMs + 200), stopped + ms(fadeMs + 400));
        QVERIFY2(after < 0.02 * steady, qPrintable(levels));
        if (fadeMs == 0) {
            QVERIFY2(r.level(f, stopped + ms(150), stopped + ms(250)) < 0.02 * steady,
                     qPrintable(levels));
            continue;
        }
        // Still sounding early in the fade, and falling window by window to silence.
        QVERIFY2(heard(r, f, stopped + ms(50), stopped + ms(250)) > 0.3 * steady,
                 qPrintable(levels));
        // Each 100 ms by its heard level, so that a jump in phase where the server skipped
        // costs one short window. A silent dropout of the server's reads low, and the sound after
        // it resumes at the level before it: a window that has one within 100 ms of it (so that
        // silence at its edge counts too) is neither judged nor judged by.
        double before = -1;
        for (int64_t window = stopped + ms(100); window + ms(100) <= stopped + ms(fadeMs + 100);
             window += ms(100)) {
            if (!r.gaps(window - ms(100), window + ms(200), 1.0, 0.002).empty()) continue;
            const double level = heard(r, f, window, window + ms(100));
            if (before >= 0) QVERIFY2(level <= before * 1.05 + 0.005, qPrintable(levels));
            before = level;
        }
        // It takes about the set time: half of it in, the sound is still there.
        QVERIFY2(heard(r, f, stopped + ms(fadeMs / 2 - 100), stopped + ms(fadeMs / 2 + 100)) >
                     0.01 * steady,
                 qPrintable(levels));
    }
}

// The jingle that follows a stopped one must not wait for the fade.
void TestFade::startDuringAFadeSoundsAtOnce() {
    DeskWindow w(fadeSetting(2000));
    TfrmMusik& frm = *w.frm;
    frm.TrackBarPlayer1->setValue(1000);
    pressKey(&frm, QKeySequence(Qt::Key_F1));
    QTest::qWait(600);
    pressKey(&frm, QKeySequence(Qt::Key_Escape));
    QTest::qWait(300);
    const int64_t started = rec.now();
    pressKey(&frm, QKeySequence(Qt::Key_F2));
    QCOMPARE(playingDeviation(frm, w.folder, 1), QString());

    const Recording r = recordedUntil(rec, 600);
    const int64_t onset = r.toneOnset(slotFrequency(1), started, 0.2);
    QVERIFY2(onset >= 0, "Einritt was not heard");
    QVERIFY2(
        Recorder::toMs(onset - started) < 250,
        qPrintable(QString("Einritt began %1 ms after F2").arg(Recorder::toMs(onset - started))));
    // The faded title is still falling underneath, not cut off.
    QVERIFY(heard(r, slotFrequency(0), started, started + ms(200)) > 0.01);
}

// F1 to F4 half a second apart with a fade of ten seconds: each title replaced by the next is
// gone within about 0.3 s, the last sounds alone at its level, and no sample reaches full scale.
void TestFade::titlesFiredInTurnDoNotPileUp() {
    DeskWindow w(fadeSetting(10000));
    TfrmMusik& frm = *w.frm;
    frm.TrackBarPlayer1->setValue(1000);
    const Qt::Key keys[] = {Qt::Key_F1, Qt::Key_F2, Qt::Key_F3, Qt::Key_F4};
    std::vector<int64_t> pressed;
    for (Qt::Key key : keys) {
        if (!pressed.empty()) QTest::qWait(500);
        pressed.push_back(rec.now());
        pressKey(&frm, QKeySequence(key));
    }
    QCOMPARE(playingDeviation(frm, w.folder, 3), QString());
    const Recording r = recordedUntil(rec, 1000);
    pressKey(&frm, QKeySequence(Qt::Key_Escape));

    for (int slot = 0; slot < 3; ++slot) {
        const double f = slotFrequency(slot);
        const int64_t replaced = pressed[size_t(slot) + 1];
        const QString levels = levelsText(r, f, replaced - ms(200), replaced + ms(600));
        const double steady = r.steadyLevel(f, replaced - ms(300), replaced - ms(20));
        QVERIFY2(steady > 0.3, qPrintable(levels));
        QVERIFY2(r.level(f, replaced + ms(330), replaced + ms(480)) < 0.05 * steady,
                 qPrintable(levels));
    }
    const double last = r.steadyLevel(slotFrequency(3), pressed[3] + ms(350), pressed[3] + ms(950));
    QVERIFY2(last > 0.45, qPrintable(QString("Ehrenrunde at %1").arg(last)));
    float peak = 0;
    for (int64_t i = pressed[0]; i < r.size(); ++i)
        peak = std::max(peak, std::abs(r.samples()[size_t(i)]));
    QVERIFY2(peak < 0.95f, qPrintable(QString("peak %1").arg(peak)));
}

// F10 while the background list plays: the break list sounds at once, and the background falls
// over the set time, as with a double-click on a break song.
void TestFade::listCommandSwitchesWithTheFade() {
    constexpr int fadeMs = 1000;
    DeskWindow w(fadeSetting(fadeMs));
    TfrmMusik& frm = *w.frm;
    frm.TrackBarPlayer2->setValue(1000);
    frm.btnMediaPlayer2StartClick(&frm);
    QTest::qWait(700);
    const int64_t pressed = rec.now();
    pressKey(&frm, QKeySequence(Qt::Key_F10));
    VERIFY_STATE(frm, Player::Break);

    const Recording r = recordedUntil(rec, fadeMs + 500);
    const double f = backgroundFrequency;
    const QString levels = levelsText(r, f, pressed - ms(200), pressed + ms(fadeMs + 400));
    const double steady = r.steadyLevel(f, pressed - ms(500), pressed - ms(50));
    QVERIFY2(steady > 0.3, qPrintable(levels));
    QVERIFY2(heard(r, f, pressed + ms(50), pressed + ms(250)) > 0.3 * steady, qPrintable(levels));
    QVERIFY2(heard(r, f, pressed + ms(fadeMs / 2 - 100), pressed + ms(fadeMs / 2 + 100)) >
                 0.01 * steady,
             qPrintable(levels));
    QVERIFY2(r.level(f, pressed + ms(fadeMs + 200), pressed + ms(fadeMs + 400)) < 0.02 * steady,
             qPrintable(levels));
    const int64_t onset = r.toneOnset(breakFrequency, pressed, 0.2);
    QVERIFY2(onset >= 0, "the break list was not heard");
    QVERIFY2(
        Recorder::toMs(onset - pressed) < 250,
        qPrintable(
            QString("the break list began %1 ms after F10").arg(Recorder::toMs(onset - pressed))));
}

MUSIK_TEST_MAIN(TestFade)
#include "tst_fade.moc"
