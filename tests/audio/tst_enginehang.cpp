// A sound server that hangs or dies: no call of the player waits for it, the play goes on once
// it answers again, and a dead server is reported as the sound output's failure, not the file's.
// The suite runs its own server, so that stopping it disturbs no other suite.
#include "audio/mediaplayer.h"
#include "support/audio_fixtures.h"
#include "support/engine_support.h"
#include "support/privateserver.h"
#include "support/testenv.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <csignal>

class TestEngineHang : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void hungServerHoldsNoCallOfThePlayer();
    void deadServerIsNamedAsTheOutputsFailure();

private:
    PrivateSoundServer server{"haengt"};
};

void TestEngineHang::initTestCase() {
    QVERIFY(server.start());
}

void TestEngineHang::cleanupTestCase() {
    server.kill();
}

// Before the first Play the audio system has not even connected: that connection hangs too.
void TestEngineHang::hungServerHoldsNoCallOfThePlayer() {
    const pid_t pid = privateServerPid();
    QVERIFY(pid > 0);
    QVERIFY(::kill(pid, SIGSTOP) == 0);
    struct Resume {
        pid_t pid;
        ~Resume() { ::kill(pid, SIGCONT); }
    } resume{pid};
    MediaPlayer player;
    QSignalSpy notices(&player, &MediaPlayer::OnNotify);
    player.FileName = tone(440, 1000).path;
    QElapsedTimer calls;
    calls.start();
    player.Open();
    player.Play();
    (void)player.Position();
    player.Stop();
    player.Play();
    (void)MediaPlayer::outputDevices(); // waits a bounded time
    QTest::qWait(300);
    // A freeze would last as long as the server hangs.
    QVERIFY2(calls.elapsed() < 2500, qPrintable(QString("%1 ms").arg(calls.elapsed())));
    QCOMPARE(notices.count(), 1); // the Stop's

    QVERIFY(::kill(pid, SIGCONT) == 0);
    QTRY_VERIFY_WITH_TIMEOUT(player.Position() > 200, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(notices.count(), 2, 10000);
    QCOMPARE(player.Error(), 0);
}

void TestEngineHang::deadServerIsNamedAsTheOutputsFailure() {
    MediaPlayer player;
    player.FileName = tone(440, 3000).path;
    player.SourceName = "/Musik/Ehrenrunde.mp3";
    QSignalSpy ends(&player, &MediaPlayer::playEnded);
    QSignalSpy notices(&player, &MediaPlayer::OnNotify);
    player.Open();
    player.Play();
    QTRY_VERIFY(player.Position() > 300);
    server.kill();
    QTRY_COMPARE_WITH_TIMEOUT(notices.count(), 1, 10000);
    QCOMPARE(ends.count(), 1);
    QVERIFY(ends.at(0).at(0).value<PlayInfo>().failed);
    QVERIFY(player.Error() > 0);
    const QString message = player.ErrorMessage();
    QVERIFY2(message.contains("Audioausgabe") && !message.contains("Ehrenrunde") &&
                 !message.contains(player.FileName),
             qPrintable(message));
    QVERIFY(server.start());
}

MUSIK_TEST_MAIN(TestEngineHang)
#include "tst_enginehang.moc"
