// The continuous player as heard at the sound server: songs in list order through
// "temp.mp3", the wrap to the top, songs that cannot be played passed over (and told once until
// their list changes), an emptied list, and both players sounding at once at their own sliders'
// levels.
#include "helpers.h"
#include "platform/log.h"
#include "support/notices.h"
#include "support/recorder.h"

#include <QFile>
#include <QSignalSpy>
#include <algorithm>

namespace {
constexpr int songMs = 500;
const double frequencies[] = {440, 660, 880, 1100};

ToneFile song(int n) {
    return tone(frequencies[n], songMs);
}

// Empty when the tones `heard` (indices into `frequencies`) follow one another from `from`
// (none repeated or left out; how short the pause is, the benchmark measures), each at about
// `level`; otherwise what went wrong.
QString heardInOrder(const Recording& r, int64_t from, const QList<int>& heard, double level) {
    int64_t cursor = from;
    int64_t expectedStart = -1;
    for (int k = 0; k < heard.size(); ++k) {
        const double f = frequencies[heard[k]];
        const int64_t onset = r.toneOnset(f, cursor);
        if (onset < 0) return QString("song %1 (%2 Hz) not heard").arg(k).arg(f);
        if (expectedStart >= 0 && qAbs(onset - expectedStart) > Recorder::toFrames(songMs / 2))
            return QString("song %1 (%2 Hz) began %3 ms off")
                .arg(k)
                .arg(f)
                .arg(Recorder::toMs(onset - expectedStart));
        const int64_t a = onset + Recorder::toFrames(60);
        const int64_t b = onset + Recorder::toFrames(songMs - 60);
        // The median of short windows: a dropout from a loaded machine is not the player's.
        const double got = r.steadyLevel(f, a, b, 20);
        if (qAbs(got - level) > 0.15 * level)
            return QString("song %1 (%2 Hz) at level %3, not %4").arg(k).arg(f).arg(got).arg(level);
        // Never louder than the slider, not even in its first milliseconds.
        for (double loud : r.levels(f, onset, b, 20))
            if (loud > 1.15 * level)
                return QString("song %1 (%2 Hz) reached level %3").arg(k).arg(f).arg(loud);
        for (double other : frequencies)
            if (other != f && r.level(other, a, b) > 0.05)
                return QString("song %1 (%2 Hz) mixed with %3 Hz").arg(k).arg(f).arg(other);
        expectedStart = onset + Recorder::toFrames(songMs);
        cursor = onset + Recorder::toFrames(songMs - 60);
    }
    return {};
}
} // namespace

class TestAdvance : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void songsFollowInListOrder_data();
    void songsFollowInListOrder();
    void unplayableSongsArePassedOver_data();
    void unplayableSongsArePassedOver();
    void passedOverSongIsToldOnceUntilTheListChanges();
    void noPlayableSongStopsWithAMessage();
    void emptiedListStopsAtTheWrap();
    void nextSongIsCopiedWhileThePresentOnePlays_data();
    void nextSongIsCopiedWhileThePresentOnePlays();
    void bothPlayersSoundAtTheirOwnLevels();

private:
    // Plays `list` (in the list `which`) from `startAt` until `songs` songs have ended; the
    // advances are then `songs` entries on.
    Recording play(TfrmMusik& frm, int which, const QStringList& list, int startAt, int songs,
                   int64_t* from, std::function<void()> duringFirst = {});
    Recorder rec;
};

void TestAdvance::initTestCase() {
    QVERIFY2(rec.start(), "parec records nothing");
}

Recording TestAdvance::play(TfrmMusik& frm, int which, const QStringList& list, int startAt,
                            int songs, int64_t* from, std::function<void()> duringFirst) {
    const ContinuousList target = continuousLists(frm)[which];
    target.list->setEntries(list);
    target.list->selectIndex(startAt);
    QSignalSpy notices(frm.MediaPlayer2, &MediaPlayer::OnNotify);
    *from = rec.now();
    clickButton(target.play);
    if (duringFirst) duringFirst();
    // Once `songs` songs have ended the next one plays, so these are recorded whole.
    if (!QTest::qWaitFor([&] { return notices.count() >= songs; }, songs * songMs + 10000))
        qWarning("only %d songs ended", int(notices.count()));
    const int64_t until = rec.now() + Recorder::toFrames(300);
    if (!QTest::qWaitFor([&] { return rec.frames() > until; }, 5000)) qWarning("no recording");
    return rec.recording();
}

void TestAdvance::songsFollowInListOrder_data() {
    QTest::addColumn<int>("which");
    QTest::addColumn<int>("songs"); // in the list: song(0) .. song(songs - 1)
    QTest::addColumn<int>("startAt");
    QTest::addColumn<int>("clickDuringFirst"); // an entry selected while the first plays, or -1
    QTest::addColumn<QList<int>>("heard");
    QTest::addColumn<int>("songIndex"); // once every song heard has ended
    QTest::addColumn<int>("selected");

    // The third song plays from "temp.mp3", so the wrap copies onto the file the device holds.
    QTest::newRow("three songs, then the top")
        << 0 << 3 << 0 << -1 << QList<int>{0, 1, 2, 0} << 2 << 1;
    QTest::newRow("one song over and over") << 1 << 1 << 0 << -1 << QList<int>{0, 0, 0} << 1 << 0;
    QTest::newRow("start at the last song") << 1 << 3 << 2 << -1 << QList<int>{2, 0, 1} << 3 << 2;
    QTest::newRow("a click moves only the selection")
        << 0 << 4 << 0 << 3 << QList<int>{0, 1, 2} << 4 << 3;
}

void TestAdvance::songsFollowInListOrder() {
    QFETCH(int, which);
    QFETCH(int, songs);
    QFETCH(int, startAt);
    QFETCH(int, clickDuringFirst);
    QFETCH(QList<int>, heard);
    QFETCH(int, songIndex);
    QFETCH(int, selected);

    ProgramFolder folder;
    TfrmMusik frm;
    frm.show();
    // Each song starts at the slider's volume, also after an advance.
    frm.TrackBarPlayer2->setValue(500);
    QStringList list;
    for (int n = 0; n < songs; ++n)
        list << song(n).path;
    ListBox* target = continuousLists(frm)[which].list;
    int64_t from = 0;
    const Recording r = play(frm, which, list, startAt, heard.size(), &from, [&] {
        if (clickDuringFirst >= 0) target->selectIndex(clickDuringFirst);
    });
    const QString wrong = heardInOrder(r, from, heard, 0.25);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    VERIFY_STATE(frm, which == 0 ? Player::Background : Player::Break);
    QCOMPARE(frm.SongIndex, songIndex);
    QCOMPARE(target->selectedIndex(), selected);
    QCOMPARE(frm.MediaPlayer2->FileName, folder.file("temp.mp3"));
}

void TestAdvance::unplayableSongsArePassedOver_data() {
    QTest::addColumn<QString>("bad");
    QTest::addColumn<int>("badAt");
    QTest::addColumn<QList<int>>("heard");
    QTest::addColumn<int>("songIndex");
    // The list is song(0), song(1), song(2) with the bad entry put in at `badAt`; the songs
    // heard have ended, and the next one plays.
    QTest::newRow("missing file") << "/nirgends/fehlt.mp3" << 1 << QList<int>{0, 1, 2} << 1;
    QTest::newRow("file that cannot be opened")
        << corruptMp3File() << 1 << QList<int>{0, 1, 2} << 1;
    // The copy before holds song(2): it must not sound again.
    QTest::newRow("last entry missing, after a copy")
        << "/nirgends/fehlt.mp3" << 3 << QList<int>{0, 1, 2, 0} << 2;
}

void TestAdvance::unplayableSongsArePassedOver() {
    QFETCH(QString, bad);
    QFETCH(int, badAt);
    QFETCH(QList<int>, heard);
    QFETCH(int, songIndex);

    ProgramFolder folder;
    TfrmMusik frm;
    frm.show();
    frm.TrackBarPlayer2->setValue(1000);
    QStringList list{song(0).path, song(1).path, song(2).path};
    list.insert(badAt, bad);
    bool playingAtNotice = false;
    NoticeWatcher notices(
        [&] { playingAtNotice = frm.AutoWeiter && frm.MediaPlayer2->DeviceID() != 0; });
    int64_t from = 0;
    const Recording r = play(frm, 0, list, 0, heard.size(), &from);
    const QString wrong = heardInOrder(r, from, heard, 0.5);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    // Told once, in a notice that holds back no key, once the music has gone on.
    QTRY_COMPARE(notices.seen.size(), 1);
    QVERIFY2(
        notices.seen[0].startsWith(QString::fromUtf8("MP3: Übersprungen, weil nicht spielbar")) &&
            notices.seen[0].contains(bad),
        qPrintable(notices.all()));
    QVERIFY2(playingAtNotice, "the notice came before the music went on");
    QVERIFY(!QApplication::activeModalWidget());
    VERIFY_STATE(frm, Player::Background);
    QCOMPARE(frm.SongIndex, songIndex);
    QCOMPARE(frm.ListBox1->selectedIndex(), songIndex - 1);
    // A song whose file is gone is marked where the operator sees it; one that is there but
    // broken is not.
    QCOMPARE(frm.ListBox1->isMissing(bad), !QFile::exists(bad));
}

// A gone song between two others: told at the first pass, not at the passes after, nor after
// a Stop and Play; the log has every pass. A change of the list tells it again.
void TestAdvance::passedOverSongIsToldOnceUntilTheListChanges() {
    ProgramFolder folder;
    startLogFile(folder.path());
    TfrmMusik frm;
    frm.show();
    const QString gone = folder.file("weg.mp3");
    frm.ListBox1->setEntries({song(0).path, gone, song(1).path});
    frm.ListBox1->selectIndex(0);
    NoticeWatcher notices;
    const auto told = [&] {
        return notices.seen.filter(QString::fromUtf8("Übersprungen")).filter("weg.mp3").size();
    };
    const auto passesLogged = [&] {
        return QString::fromUtf8(folder.read("hufklang.log"))
            .split('\n')
            .filter(QString::fromUtf8("Übersprungen: „") + gone)
            .size();
    };
    QSignalSpy ended(frm.MediaPlayer2, &MediaPlayer::OnNotify);
    const auto playSongs = [&](int songs) {
        const qsizetype until = ended.count() + songs;
        QVERIFY(QTest::qWaitFor([&] { return ended.count() >= until; }, songs * songMs + 10000));
    };

    clickButton(frm.btnMediaPlayer2Start);
    playSongs(3);
    QTRY_COMPARE(passesLogged(), 2);
    clickButton(frm.btnMediaplayer2Stop);
    frm.ListBox1->selectIndex(0);
    clickButton(frm.btnMediaPlayer2Start);
    playSongs(2);
    QTRY_COMPARE(passesLogged(), 3);
    QCOMPARE(told(), 1);

    frm.ListBox1->addEntry(song(2).path);
    QTRY_COMPARE_WITH_TIMEOUT(told(), 2, 5000);
    clickButton(frm.btnMediaplayer2Stop);
}

void TestAdvance::noPlayableSongStopsWithAMessage() {
    ProgramFolder folder;
    TfrmMusik frm;
    frm.show();
    const QString own = folder.file("eigener Song.mp3");
    QVERIFY(QFile::copy(song(0).path, own));
    frm.ListBox1->setEntries({own, "/nirgends/fehlt.mp3"});
    frm.ListBox1->selectIndex(0);
    NoticeWatcher notices;
    clickButton(frm.btnMediaPlayer2Start);
    QVERIFY(QFile::remove(own));
    QTRY_VERIFY_WITH_TIMEOUT(!notices.seen.isEmpty(), 10000);
    QVERIFY2(notices.seen[0].startsWith("MP3: Kein Song der Liste kann gespielt werden") &&
                 notices.seen[0].contains(own) && notices.seen[0].contains("/nirgends/fehlt.mp3"),
             qPrintable(notices.all()));
    QVERIFY(frm.ListBox1->isMissing(own));
    VERIFY_STATE(frm, Player::Stopped);
    QCOMPARE(frm.AktiveListe, frm.ListBox1);
}

void TestAdvance::emptiedListStopsAtTheWrap() {
    ProgramFolder folder;
    TfrmMusik frm;
    frm.show();
    frm.ListBox2->setEntries({song(0).path});
    frm.ListBox2->selectIndex(0);
    QSignalSpy notices(frm.MediaPlayer2, &MediaPlayer::OnNotify);
    clickButton(frm.btnMediaPlayer2PausenMusikStart);
    frm.ListBox2->setEntries({});
    QTRY_COMPARE_WITH_TIMEOUT(notices.count(), 1, 10000);
    Application::ProcessMessages();
    VERIFY_STATE(frm, Player::Stopped);
    QVERIFY(!QApplication::activeModalWidget());
}

void TestAdvance::nextSongIsCopiedWhileThePresentOnePlays_data() {
    QTest::addColumn<bool>("rewritten");
    QTest::newRow("unchanged: its copy is taken") << false;
    QTest::newRow("rewritten after its copy: copied again") << true;
}

// The advance renames the copy made ahead to "temp.mp3"; a song rewritten since then plays as
// it is now, never as its stale copy; Stop leaves no copy ahead behind.
void TestAdvance::nextSongIsCopiedWhileThePresentOnePlays() {
    QFETCH(bool, rewritten);
    ProgramFolder folder;
    TfrmMusik frm;
    frm.TrackBarPlayer2->setValue(500);
    const QString second = folder.file("zweiter.mp3");
    QVERIFY(QFile::copy(song(1).path, second));
    const QString ahead = folder.file("naechster.mp3");
    auto bytes = [](const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const ContinuousList background = continuousLists(frm)[0];
    background.list->setEntries({song(0).path, second});
    background.list->selectIndex(0);
    QSignalSpy notices(frm.MediaPlayer2, &MediaPlayer::OnNotify);
    const int64_t from = rec.now();
    clickButton(background.play);
    QTRY_VERIFY_WITH_TIMEOUT(bytes(ahead) == bytes(second), 2000);
    if (rewritten) {
        QVERIFY(QFile::remove(second));
        QVERIFY(QFile::copy(song(2).path, second));
    }
    QTRY_VERIFY_WITH_TIMEOUT(notices.count() >= 1, songMs + 5000);
    QCOMPARE(bytes(folder.file("temp.mp3")), bytes(second));
    const int64_t until = rec.now() + Recorder::toFrames(songMs + 100);
    QTRY_VERIFY(rec.frames() > until);
    const QString wrong = heardInOrder(rec.recording(), from, {0, rewritten ? 2 : 1}, 0.25);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    clickButton(background.stop);
    QTRY_VERIFY(!QFile::exists(ahead));
}

void TestAdvance::bothPlayersSoundAtTheirOwnLevels() {
    ProgramFolder folder;
    TfrmMusik frm;
    frm.show();
    const ToneFile background = tone(440, 3000), fanfare = tone(1100, 3000);
    frm.TrackBarPlayer1->setValue(300);
    frm.TrackBarPlayer2->setValue(800);
    frm.EroeffnungFileName = fanfare.path;
    frm.ListBox1->setEntries({background.path});
    frm.ListBox1->selectIndex(0);
    const int64_t from = rec.now();
    clickButton(frm.btnMediaPlayer2Start);
    clickButton(frm.btnPlayEroeffnung);
    QTRY_VERIFY(rec.frames() > from + Recorder::toFrames(1200));
    Recording r = rec.recording();
    const int64_t onset = r.toneOnset(1100, from);
    QVERIFY(onset >= 0);
    // A start on a busy machine may come late: what is judged below is recorded first.
    QTRY_VERIFY(rec.frames() > onset + Recorder::toFrames(700));
    r = rec.recording();
    const QString heard = QString("title from %1 ms: %2")
                              .arg(Recorder::toMs(onset - from), 0, 'f', 0)
                              .arg(levelsText(r, 1100, onset, onset + Recorder::toFrames(700)));
    // Steady levels in 50 ms windows (whole periods of both tones): a dropout of the server's
    // on a busy machine costs a window or two, where one window over the span lost the gap
    // and, behind it, the tone's phase.
    const auto levels = [&](int64_t a, int64_t b) {
        return std::pair(r.steadyLevel(440, a, b, 50), r.steadyLevel(1100, a, b, 50));
    };
    const auto [music, title] =
        levels(onset + Recorder::toFrames(100), onset + Recorder::toFrames(700));
    QVERIFY2(qAbs(music - 0.4) < 0.06, qPrintable(QString::number(music)));
    QVERIFY2(qAbs(title - 0.15) < 0.03, qPrintable(QString::number(title) + ", " + heard));

    // The slider changes the playing song at once and leaves the single title alone. Where
    // the step is heard comes from the recording (the lists' output is two periods ahead of
    // the monitor): after the last window still at the old level, as a dropout only reads low.
    const int64_t moved = rec.now();
    frm.TrackBarPlayer2->setValue(200);
    QTRY_VERIFY(rec.frames() > moved + Recorder::toFrames(700));
    r = rec.recording();
    const std::vector<double> windows = r.levels(440, moved, moved + Recorder::toFrames(300), 10);
    const auto loud =
        std::find_if(windows.rbegin(), windows.rend(), [](double level) { return level > 0.25; });
    QVERIFY2(loud != windows.rbegin(), "the slider is not heard within 300 ms");
    const int64_t step = moved + Recorder::toFrames(10) * (windows.rend() - loud);
    const auto [lowered, titleStill] =
        levels(step + Recorder::toFrames(50), step + Recorder::toFrames(400));
    QVERIFY2(qAbs(lowered - 0.1) < 0.02, qPrintable(QString::number(lowered)));
    QVERIFY2(qAbs(titleStill - 0.15) < 0.03, qPrintable(QString::number(titleStill)));
    VERIFY_STATE(frm, Player::Background);
}

MUSIK_TEST_MAIN(TestAdvance)
#include "tst_advance.moc"
