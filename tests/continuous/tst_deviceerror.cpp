// A device error that comes with a notice: the sound server dies mid-song, the "Fehler" box
// shows the device's text, and once it is closed the list starts again from its selected
// song. The suite runs its own sound server so that killing it disturbs no other suite.
#include "helpers.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>

class TestDeviceError : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void lostServerShowsTheErrorAndRestartsTheList_data();
    void lostServerShowsTheErrorAndRestartsTheList();

private:
    bool startServer();
    void killServer();
    QTemporaryDir runtime{QDir::tempPath() + "/hufklang-fehler-XXXXXX"};
};

bool TestDeviceError::startServer() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_RUNTIME_DIR", runtime.path());
    env.remove("PULSE_SERVER");
    QProcess server;
    server.setProcessEnvironment(env);
    server.start("pulseaudio",
                 {"-D", "--system=false", "--exit-idle-time=-1", "--disallow-exit", "-n",
                  "--use-pid-file=yes", "--enable-memfd=no",
                  "--load=module-null-sink sink_name=fehler rate=44100 channels=2 norewinds=1",
                  "--load=module-native-protocol-unix",
                  "--log-target=file:" + runtime.filePath("pulse.log")});
    if (!server.waitForFinished(10000) || server.exitCode() != 0) return false;
    for (int i = 0; i < 100; ++i) {
        QProcess info;
        info.setProcessEnvironment(env);
        info.start("pactl", {"info"});
        if (info.waitForFinished(2000) && info.exitCode() == 0) return true;
        QThread::msleep(50);
    }
    return false;
}

void TestDeviceError::killServer() {
    QFile pidFile(runtime.filePath("pulse/pid"));
    if (!pidFile.open(QIODevice::ReadOnly)) return;
    const pid_t pid = pid_t(pidFile.readAll().trimmed().toLongLong());
    if (pid <= 0) return;
    ::kill(pid, SIGKILL); // a crash, not a polite shutdown
    for (int i = 0; i < 100 && ::kill(pid, 0) == 0; ++i)
        QThread::msleep(20);
}

void TestDeviceError::initTestCase() {
    QVERIFY(runtime.isValid());
    QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("PULSE_SERVER", ("unix:" + runtime.filePath("pulse/native")).toUtf8());
    qputenv("SDL_AUDIODRIVER", "pulseaudio");
    QVERIFY(startServer());
}

void TestDeviceError::cleanupTestCase() {
    killServer();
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
    answerNextBox(&box, [&] { serverBack = startServer(); });
    killServer();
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
