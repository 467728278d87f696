// A device error that comes with a notice: the sound server dies mid-song, the "Fehler" box
// shows the device's text, and once it is closed the list starts again from its selected
// song. The suite runs its own sound server so that killing it disturbs no other suite.
#include "helpers.h"
#include "support/privateserver.h"


class TestDeviceError : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void lostServerShowsTheErrorAndRestartsTheList_data();
    void lostServerShowsTheErrorAndRestartsTheList();

private:
    PrivateSoundServer server{"fehler"};
};

void TestDeviceError::initTestCase() {
    QVERIFY(server.start());
}

void TestDeviceError::cleanupTestCase() {
    server.kill();
}

void TestDeviceError::lostServerShowsTheErrorAndRestartsTheList_data() {
    QTest::addColumn<int>("which");
    QTest::newRow("background") << 0;
    QTest::newRow("break") << 1;
}

void TestDeviceError::lostServerShowsTheErrorAndRestartsTheList() {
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

    SeenBox box;
    bool serverBack = false;
    // The operator reads the box while the sound comes back, then closes it.
    answerNextBox(&box, [&] { serverBack = server.start(); });
    server.kill();
    QTRY_VERIFY_WITH_TIMEOUT(box.seen, 15000);
    QVERIFY(serverBack);
    QCOMPARE(box.title, QString("Fehler"));
    QCOMPARE(box.icon, QMessageBox::NoIcon);
    QVERIFY2(box.text.contains("Audioausgabe"), qPrintable(box.text));

    // Started again: the same song, from its own path and its beginning.
    VERIFY_STATE(frm, which == 0 ? Player::Background : Player::Break);
    QCOMPARE(frm.MediaPlayer2->FileName, second.path);
    QCOMPARE(frm.SongIndex, 2);
    QCOMPARE(target.list->selectedIndex(), 1);
    QVERIFY(frm.MediaPlayer2->Position() < 1500);
    QTRY_VERIFY(frm.MediaPlayer2->Position() > 200);
    QCOMPARE(frm.MediaPlayer2->Error(), 0);
}

MUSIK_TEST_MAIN(TestDeviceError)
#include "tst_deviceerror.moc"
