// The sound server going away mid-play: both players report a failed play with a German
// message, nothing hangs, and both play again once a server is back. The suite runs its own
// server so that killing it disturbs no other suite.
#include "audio/mediaplayer.h"
#include "support/audio_fixtures.h"
#include "support/privateserver.h"
#include "support/testenv.h"

#include <QSignalSpy>

class TestAudioServerLoss : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void serverLossFailsThePlayAndPlayingResumesLater();

private:
    PrivateSoundServer server{"lost"};
};

void TestAudioServerLoss::initTestCase() {
    QVERIFY(server.start());
}

void TestAudioServerLoss::cleanupTestCase() {
    server.kill();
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

    server.kill();
    QTRY_COMPARE_WITH_TIMEOUT(firstNotices.count(), 1, 10000);
    QVERIFY(first.Error() > 0);
    QVERIFY2(first.ErrorMessage().contains("Audioausgabe"), qPrintable(first.ErrorMessage()));
    QTRY_COMPARE_WITH_TIMEOUT(secondNotices.count(), 1, 10000);
    QVERIFY(second.Error() > 0);
    QVERIFY(first.Position() < first.Length());

    QVERIFY(server.start());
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
