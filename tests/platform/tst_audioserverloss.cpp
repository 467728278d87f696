// The sound server going away mid-play: both players report a failed play with a German
// message, nothing hangs, and both play again once a server is back. The suite runs its own
// server so that killing it disturbs no other suite.
#include "platform/mediaplayer.h"
#include "support/audio_fixtures.h"
#include "support/testenv.h"

#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <csignal>

class TestAudioServerLoss : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void serverLossFailsThePlayAndPlayingResumesLater();

private:
    bool startServer();
    void killServer();
    QTemporaryDir runtime{QDir::tempPath() + "/hufklang-lost-XXXXXX"};
};

bool TestAudioServerLoss::startServer() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_RUNTIME_DIR", runtime.path());
    env.remove("PULSE_SERVER");
    QProcess server;
    server.setProcessEnvironment(env);
    server.start("pulseaudio",
                 {"-D", "--system=false", "--exit-idle-time=-1", "--disallow-exit", "-n",
                  "--use-pid-file=yes", "--enable-memfd=no",
                  "--load=module-null-sink sink_name=lost rate=44100 channels=2 norewinds=1",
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

void TestAudioServerLoss::killServer() {
    QFile pidFile(runtime.filePath("pulse/pid"));
    if (!pidFile.open(QIODevice::ReadOnly)) return;
    const pid_t pid = pid_t(pidFile.readAll().trimmed().toLongLong());
    if (pid <= 0) return;
    ::kill(pid, SIGKILL); // a crash, not a polite shutdown
    for (int i = 0; i < 100 && ::kill(pid, 0) == 0; ++i)
        QThread::msleep(20);
}

void TestAudioServerLoss::initTestCase() {
    QVERIFY(runtime.isValid());
    QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("PULSE_SERVER", ("unix:" + runtime.filePath("pulse/native")).toUtf8());
    qputenv("SDL_AUDIODRIVER", "pulseaudio");
    QVERIFY(startServer());
}

void TestAudioServerLoss::cleanupTestCase() {
    killServer();
}

void TestAudioServerLoss::serverLossFailsThePlayAndPlayingResumesLater() {
    ToneSpec spec;
    spec.durationMs = 3000;
    MediaPlayer first, second;
    QSignalSpy firstNotices(&first, &MediaPlayer::OnNotify);
    QSignalSpy secondNotices(&second, &MediaPlayer::OnNotify);
    first.FileName = second.FileName = toneFile(spec).path;
    first.Open();
    second.Open();
    first.Play();
    second.Play();
    QTRY_VERIFY(first.Position() > 100 && second.Position() > 100);

    killServer();
    QTRY_COMPARE_WITH_TIMEOUT(firstNotices.count(), 1, 10000);
    QVERIFY(first.Error() > 0);
    QVERIFY2(first.ErrorMessage().contains("Audioausgabe"), qPrintable(first.ErrorMessage()));
    QTRY_COMPARE_WITH_TIMEOUT(secondNotices.count(), 1, 10000);
    QVERIFY(second.Error() > 0);
    QVERIFY(first.Position() < first.Length());

    QVERIFY(startServer());
    first.Open();
    first.Play();
    second.Open();
    second.Play();
    QTRY_VERIFY(first.Position() > 100 && second.Position() > 100);
    first.Stop();
    second.Close();
    QCoreApplication::processEvents();
    QCOMPARE(firstNotices.count(), 2);
    QCOMPARE(first.Error(), 0);
    QCOMPARE(secondNotices.count(), 2);
    QCOMPARE(second.Error(), 0);
}

MUSIK_TEST_MAIN(TestAudioServerLoss)
#include "tst_audioserverloss.moc"
