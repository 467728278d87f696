// Songs damaged in their middle, at the window: the continuous music always goes on with the
// next song and names a failed song once in a notice, no box holds the music back, and a
// single title that fails returns to idle with a word to the operator, never silently.
#include "helpers.h"
#include "support/notices.h"
#include "support/odd_fixtures.h"
#include "support/recorder.h"

namespace {
// Two seconds at 320 kbit/s: 80 KB, so 16 KB of damage sit inside it.
QString damagedTone(double frequency, Damage damage) {
    ToneSpec spec;
    spec.frequency = frequency;
    spec.durationMs = 2000;
    spec.bitrate = 320;
    return damagedCopy(toneFile(spec), damage);
}

void countFailedPlays(MediaPlayer* player, int* count) {
    QObject::connect(player, &MediaPlayer::playEnded, player, [count](const PlayInfo& info) {
        if (info.failed) ++*count;
    });
}
} // namespace

class TestDamagedAudio : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void listGoesOnPastADamagedSong_data();
    void listGoesOnPastADamagedSong();
    void singleTitleNeverStopsSilently_data();
    void singleTitleNeverStopsSilently();

private:
    void damages();
    Recorder rec;
};

void TestDamagedAudio::initTestCase() {
    QVERIFY2(rec.start(), "parec records nothing");
}

void TestDamagedAudio::damages() {
    QTest::addColumn<Damage>("damage");
    QTest::newRow("16 KB of zeros") << Damage::Zeros;
    QTest::newRow("16 KB of noise") << Damage::Noise;
    QTest::newRow("cut in a frame") << Damage::Cut;
}

void TestDamagedAudio::listGoesOnPastADamagedSong_data() {
    damages();
}

void TestDamagedAudio::listGoesOnPastADamagedSong() {
    QFETCH(Damage, damage);
    ProgramFolder folder;
    TfrmMusik frm;
    frm.show();
    frm.TrackBarPlayer2->setValue(800);
    const QString damaged = damagedTone(440, damage);
    const ToneFile next = tone(660, 600);
    frm.ListBox1->setEntries({damaged, next.path});
    int failed = 0;
    countFailedPlays(frm.MediaPlayer2, &failed);
    NoticeWatcher notices;

    // Two rounds of the list: the damaged song, the next, the damaged one again, the next.
    const int64_t from = rec.now();
    doubleClickItem(frm.ListBox1, 0);
    QTRY_COMPARE_WITH_TIMEOUT(frm.SongIndex, 2, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(frm.SongIndex, 1, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(frm.SongIndex, 2, 5000);
    const int64_t until = rec.now() + Recorder::toFrames(400);
    QTRY_VERIFY_WITH_TIMEOUT(rec.frames() > until, 5000);
    VERIFY_STATE(frm, Player::Background);

    const Recording r = rec.recording();
    const int64_t first = r.toneOnset(440, from, 0.1);
    QVERIFY2(first >= 0, "the damaged song's good part was not heard");
    const int64_t second = r.toneOnset(660, first, 0.1);
    QVERIFY2(second >= 0, "the next song was not heard");
    const int64_t again = r.toneOnset(440, second, 0.1);
    QVERIFY2(again >= 0 && r.toneOnset(660, again, 0.1) >= 0, "the list did not go round again");

    // A failed play is named once, however often the list comes round to it; a song that
    // decodes to its end needs no word.
    const QString name = QFileInfo(damaged).fileName();
    QCOMPARE(notices.seen.filter(name).size(), failed > 0 ? 1 : 0);
    QCOMPARE(notices.seen.size(), failed > 0 ? 1 : 0);
    QVERIFY(!QApplication::activeModalWidget());
}

void TestDamagedAudio::singleTitleNeverStopsSilently_data() {
    damages();
}

void TestDamagedAudio::singleTitleNeverStopsSilently() {
    QFETCH(Damage, damage);
    ProgramFolder folder;
    TfrmMusik frm;
    frm.show();
    frm.TrackBarPlayer1->setValue(800);
    frm.SiegerFileName = damagedTone(880, damage);
    int failed = 0;
    countFailedPlays(frm.MediaPlayer1, &failed);
    NoticeWatcher notices;

    const int64_t from = rec.now();
    QTest::mouseClick(frm.btnPlaySieger, Qt::LeftButton);
    QVERIFY(frm.btnStopSiegerf->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(frm.btnPlaySieger->isEnabled(), 5000);
    QVERIFY2(rec.recording().toneOnset(880, from, 0.1) >= 0, "the title was not heard");
    QTRY_COMPARE(notices.seen.size(), failed);
    QVERIFY(!QApplication::activeModalWidget());
}

MUSIK_TEST_MAIN(TestDamagedAudio)
#include "tst_damagedaudio.moc"
