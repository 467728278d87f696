// The engine on a loaded machine: with a busy loop on every core the list's songs still follow
// each other without a gap, and a single title on top sounds at its slider's level without
// disturbing the list's.
#include "app/musik.h"
#include "audio/mediaplayer.h"
#include "support/audio_fixtures.h"
#include "support/engine_support.h"
#include "support/recorder.h"
#include "support/testenv.h"

#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>

#include <iterator>

namespace {
constexpr int songMs = 600;
const double frequencies[] = {440, 660, 880};
} // namespace

class TestEngineLoad : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    // A dropout of the engine's own making fails any test; the sound server's are judged apart.
    void init() { QTest::failOnWarning(QRegularExpression("Aussetzer")); }
    void gaplessAdvancesAndLevelsWithEveryCoreBusy();

private:
    Recorder rec;
};

void TestEngineLoad::initTestCase() {
    QVERIFY2(rec.start(), "parec records nothing");
}

void TestEngineLoad::gaplessAdvancesAndLevelsWithEveryCoreBusy() {
    ProgramFolder folder;
    TfrmMusik frm;
    frm.show();
    QStringList songs;
    for (double f : frequencies)
        songs << tone(f, songMs).path;
    frm.ListBox1->setEntries(songs);
    frm.ListBox1->selectIndex(0);
    frm.TrackBarPlayer2->setValue(500);
    frm.TrackBarPlayer1->setValue(300);
    frm.SiegerFileName = tone(1500, 1500).path;
    QSignalSpy advances(frm.MediaPlayer2, &MediaPlayer::OnNotify);

    const BusyLoops busy;
    const int64_t from = rec.now();
    QTest::mouseClick(frm.btnMediaPlayer2Start, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(advances.count() >= 6, 15000);
    const int64_t titleAt = rec.now();
    QTest::mouseClick(frm.btnPlaySieger, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(rec.frames() > titleAt + Recorder::toFrames(1300), 10000);
    const Recording r = rec.recording();
    QTest::mouseClick(frm.btnMediaplayer2Stop, Qt::LeftButton);

    // Six advances heard in order, each joining the song before without 5 ms of silence. (A
    // dropout elsewhere in a song is the starved sound server's, not the advance's.)
    std::vector<int64_t> onsets{r.toneOnset(frequencies[0], from)};
    QVERIFY(onsets[0] >= 0);
    for (int k = 1; k <= 6; ++k) {
        onsets.push_back(
            r.toneOnset(frequencies[k % 3], onsets.back() + Recorder::toFrames(songMs / 2)));
        QVERIFY2(onsets.back() >= 0, qPrintable(QString("advance %1 not heard").arg(k)));
    }
    QStringList gaps;
    for (const Recording::Gap& gap : r.gapsAtJoins({onsets.begin() + 1, onsets.end()}))
        gaps << QString("%1 ms at %2 ms")
                    .arg(gap.ms(), 0, 'f', 1)
                    .arg(Recorder::toMs(gap.start - from), 0, 'f', 0);
    QVERIFY2(gaps.isEmpty(), qPrintable(gaps.join(", ")));

    const int64_t titleOnset = r.toneOnset(1500, titleAt);
    QVERIFY(titleOnset >= 0);
    const int64_t a = titleOnset + Recorder::toFrames(100),
                  b = titleOnset + Recorder::toFrames(1100);
    const double title = r.steadyLevel(1500, a, b);
    QVERIFY2(qAbs(title - 0.15) < 0.02, qPrintable(QString("title at %1").arg(title)));
    // Window by window, whichever song sounds: a join inside the stretch leaves each song too
    // few windows for a median of its own.
    const double list = r.steadyLevel({std::begin(frequencies), std::end(frequencies)}, a, b);
    QVERIFY2(qAbs(list - 0.25) < 0.03, qPrintable(QString("list at %1").arg(list)));
}

MUSIK_TEST_MAIN(TestEngineLoad)
#include "tst_engineload.moc"
