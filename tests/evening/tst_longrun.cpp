// A long evening in one process: 500 automatic advances of short songs while 200 single
// titles play on top, on the offline clock. Memory, open files and threads stay flat, the copies
// are cleaned up, and the list player's index and selection stay right.
#include "app/musik.h"
#include "audio/mediaplayer.h"
#include "resume/showjournal.h"
#include "support/audio_fixtures.h"
#include "support/offlinewindow.h"
#include "support/testenv.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>

// Freed memory would otherwise sit in the sanitizer's quarantine and look like growth.
extern "C" const char* __asan_default_options() {
    return "quarantine_size_mb=1";
}

namespace {
struct Resources {
    double rssMb = 0;
    int threads = 0;
    int fds = 0;
};

Resources resources() {
    Resources r;
    QFile status("/proc/self/status");
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("VmRSS:"))
                r.rssMb = line.mid(6).trimmed().split(' ')[0].toDouble() / 1024;
            if (line.startsWith("Threads:")) r.threads = line.mid(8).trimmed().toInt();
        }
    }
    r.fds = int(QDir("/proc/self/fd").entryList(QDir::Files | QDir::System).size());
    return r;
}

} // namespace

class TestLongRun : public QObject {
    Q_OBJECT
private slots:
    void veryShortSongsKeepAdvancing();
    void fiveHundredAdvancesAndTwoHundredSingles();
};

void TestLongRun::veryShortSongsKeepAdvancing() {
    // A song shorter than the player's read-ahead must not end while its start still runs,
    // where the end would be passed over and the music would stop. On the device: the race is
    // the decoder thread's against the start, which the offline clock's turns would order.
    ProgramFolder folder;
    TfrmMusik frm;
    frm.show();
    frm.ListBox1->setEntries({tone(500, 120).path, tone(700, 120).path});
    for (int round = 0; round < 40; ++round) {
        frm.ListBox1->selectIndex(round % 2);
        QSignalSpy continuous(frm.MediaPlayer2, &MediaPlayer::OnNotify);
        QTest::mouseClick(frm.btnMediaPlayer2Start, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(continuous.count() >= 3, 5000);
        QTest::mouseClick(frm.btnMediaplayer2Stop, Qt::LeftButton);
    }
}

void TestLongRun::fiveHundredAdvancesAndTwoHundredSingles() {
    constexpr int advances = 500, singlePlays = 200, songs = 7;
    ProgramFolder folder;
    OfflineWindow frm;
    frm.clock().keepMixed(false);
    frm.show();
    QStringList list;
    for (int i = 0; i < songs; ++i)
        list << tone(300 + 50 * i, 150).path;
    frm.ListBox1->setEntries(list);
    frm.ListBox1->selectIndex(0);
    QPushButton* const plays[] = {frm.btnPlayEroeffnung, frm.btnPlayEinritt, frm.btnPlaySieger,
                                  frm.btnPlayEhrenrunde};
    frm.EroeffnungFileName = tone(1000, 250).path;
    frm.EinrittFileName = tone(1200, 250).path;
    frm.SiegerFileName = tone(1400, 250).path;
    frm.EhrenrundeFileName = tone(1600, 250).path;

    QSignalSpy continuous(frm.MediaPlayer2, &MediaPlayer::OnNotify);
    QSignalSpy singles(frm.MediaPlayer1, &MediaPlayer::OnNotify);
    QTest::mouseClick(frm.btnMediaPlayer2Start, Qt::LeftButton);
    int started = 0;
    Resources warm;
    while (continuous.count() < advances) {
        // The next single title starts as soon as the last one has returned to idle.
        if (started < singlePlays && singles.count() == started && plays[0]->isEnabled()) {
            QTest::mouseClick(plays[started % 4], Qt::LeftButton);
            ++started;
        }
        if (continuous.count() == 50 && warm.threads == 0) warm = resources();
        frm.advanceMs(5);
        QVERIFY2(frm.AutoWeiter, "the background music stopped");
    }
    QVERIFY(frm.advanceUntil([&] { return singles.count() == started && plays[0]->isEnabled(); },
                             5000));
    QCOMPARE(started, singlePlays);

    // Every notice so far was an advance: the song playing is entry advances mod songs.
    const int playing = continuous.count() % songs;
    QCOMPARE(frm.SongIndex, playing + 1);
    QCOMPARE(frm.ListBox1->selectedIndex(), playing);
    QTest::mouseClick(frm.btnMediaplayer2Stop, Qt::LeftButton);
    QTRY_COMPARE(continuous.count(), advances + 1);
    Application::ProcessMessages();

    for (const char* copy : {"xc1.mp3", "xc2.mp3", "xc3.mp3", "xc4.mp3"})
        QVERIFY(!folder.exists(copy));
    QVERIFY(folder.exists("temp.mp3"));
    // No temporary leftovers; the play log's day file is no temporary one. The next song's
    // copy is deleted on its own thread, a moment after the stop.
    const auto left = [&folder] {
        QStringList names = QDir(folder.path()).entryList(QDir::Files);
        // The play log and the journal of the show stay; copies must not.
        names.removeIf([](const QString& name) {
            return name.startsWith("Protokoll ") || name == ShowJournal::fileName;
        });
        return names;
    };
    QTRY_COMPARE(left(), QStringList({"temp.mp3"}));

    const Resources end = resources();
    qInfo("after 50 advances: %.1f MB, %d threads, %d files; after %d advances and %d singles: "
          "%.1f MB, %d threads, %d files",
          warm.rssMb, warm.threads, warm.fds, advances, singlePlays, end.rssMb, end.threads,
          end.fds);
    QVERIFY(end.fds <= warm.fds);
    QVERIFY(end.threads <= warm.threads);
    QVERIFY2(end.rssMb - warm.rssMb < 8, "resident memory grows");
}

MUSIK_TEST_MAIN(TestLongRun)
#include "tst_longrun.moc"
