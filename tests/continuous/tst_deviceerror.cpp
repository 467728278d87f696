// A device error that comes with a notice: the sound server dies mid-song. The music goes on
// with the next song as soon as there is sound again, and only then a "Fehler" notice says that
// the output failed; a server that stays away is told once, then the music stops. No box
// waits for OK meanwhile. The suite runs
// its own sound server so that killing it disturbs no other suite.
#include "helpers.h"
#include "support/notices.h"
#include "support/privateserver.h"

#include <QRegularExpression>

class TestDeviceError : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void lostServerGoesOnWithTheNextSong_data();
    void lostServerGoesOnWithTheNextSong();
    void serverThatStaysAwayStopsTheMusicWithOneNotice();

private:
    PrivateSoundServer server{"fehler"};
};

void TestDeviceError::initTestCase() {
    QVERIFY(server.start());
}

void TestDeviceError::cleanupTestCase() {
    server.kill();
}

void TestDeviceError::lostServerGoesOnWithTheNextSong_data() {
    QTest::addColumn<int>("which");
    QTest::newRow("background") << 0;
    QTest::newRow("break") << 1;
}

void TestDeviceError::lostServerGoesOnWithTheNextSong() {
    QFETCH(int, which);
    ProgramFolder folder;
    TfrmMusik frm;
    frm.show();
    const ToneFile first = tone(440, 3000), second = tone(660, 3000);
    const ContinuousList target = continuousLists(frm)[which];
    target.list->setEntries({first.path, second.path});
    target.list->selectIndex(1);
    clickButton(target.play);
    QTRY_VERIFY(frm.MediaPlayer2->Position() > 200);

    QString playingWhenShown;
    QString failure;
    NoticeWatcher notices([&] {
        if (!failure.isEmpty() || !notices.seen.last().startsWith("Fehler: ")) return;
        failure = notices.seen.last();
        if (frm.MediaPlayer2->DeviceID() != 0) playingWhenShown = frm.MediaPlayer2->SourceName;
    });
    // Back before the GUI thread handles the failure's notice.
    server.kill();
    QVERIFY(server.start());
    QTRY_VERIFY_WITH_TIMEOUT(!failure.isEmpty(), 15000);
    QVERIFY2(failure.contains("Audioausgabe"), qPrintable(failure));
    QVERIFY2(!failure.contains(QFileInfo(second.path).fileName()), qPrintable(failure));
    QVERIFY(!QApplication::activeModalWidget());

    // The next song (past the last: the first) sounded before the notice came.
    QCOMPARE(playingWhenShown, first.path);
    VERIFY_STATE(frm, which == 0 ? Player::Background : Player::Break);
    QCOMPARE(frm.SongIndex, 1);
    QCOMPARE(target.list->selectedIndex(), 0);
    QTRY_VERIFY(frm.MediaPlayer2->Position() > 200);
    QCOMPARE(frm.MediaPlayer2->Error(), 0);
}

void TestDeviceError::serverThatStaysAwayStopsTheMusicWithOneNotice() {
    ProgramFolder folder;
    TfrmMusik frm;
    frm.show();
    frm.ListBox1->setEntries({tone(440, 3000).path, tone(660, 3000).path});
    frm.ListBox1->selectIndex(0);
    clickButton(frm.btnMediaPlayer2Start);
    QTRY_VERIFY(frm.MediaPlayer2->Position() > 200);

    // The lost output is told once; then, when no song can play on it, that the music stopped.
    NoticeWatcher notices;
    auto failures = [&notices] { return notices.seen.filter(QRegularExpression("^Fehler: ")); };
    server.kill();
    QTRY_VERIFY_WITH_TIMEOUT(failures().size() >= 2, 15000);
    QVERIFY(server.start());
    QCOMPARE(failures().size(), 2);
    QVERIFY2(failures()[0].contains("Audioausgabe"), qPrintable(notices.all()));
    QVERIFY2(failures()[1].contains("Audioausgabe") &&
                 failures()[1].contains("die Musik ist gestoppt"),
             qPrintable(notices.all()));
    VERIFY_STATE(frm, Player::Stopped);
    // Nothing waits for the operator.
    QVERIFY(!QApplication::activeModalWidget());
}

MUSIK_TEST_MAIN(TestDeviceError)
#include "tst_deviceerror.moc"
