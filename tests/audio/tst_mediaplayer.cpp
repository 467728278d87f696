// The media player against its contract: exact lengths, one notice per play, open errors,
// the volume command; then what the sound server really played. (The notice of a command that
// ends a play is held on the offline clock.)
#include "audio/mediaplayer.h"
#include "platform/exception.h"
#include "platform/mci.h"
#include "support/audio_fixtures.h"
#include "support/recorder.h"
#include "support/testenv.h"

#include <QFile>
#include <QSignalSpy>
#include <QThread>
#include <pthread.h>
#include <sched.h>

namespace {
uint32_t setVolume(uint32_t deviceId, uint32_t value, uint32_t item = MCI_DGV_SETAUDIO_VOLUME,
                   uintptr_t flags = MCI_DGV_SETAUDIO_ITEM | MCI_DGV_SETAUDIO_VALUE) {
    MCI_DGV_SETAUDIO_PARMS parms;
    parms.dwItem = item;
    parms.dwValue = value;
    return mciSendCommandA(deviceId, MCI_SETAUDIO, flags, reinterpret_cast<uintptr_t>(&parms));
}

void openFile(MediaPlayer& player, const QString& path) {
    player.FileName = path;
    player.Open();
}

// While it lives, the GUI thread and the threads it starts share one processor; after
// yieldToWoken() the GUI thread runs there below every other thread, so that a thread it wakes
// runs at once, before the GUI thread's next statement: a race between them goes the woken
// thread's way every time.
class OneProcessor {
public:
    OneProcessor() {
        sched_getaffinity(0, sizeof before, &before);
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(sched_getcpu(), &one);
        sched_setaffinity(0, sizeof one, &one);
    }
    ~OneProcessor() {
        const sched_param normal{};
        pthread_setschedparam(pthread_self(), SCHED_OTHER, &normal);
        sched_setaffinity(0, sizeof before, &before);
    }
    void yieldToWoken() {
        const sched_param idle{};
        pthread_setschedparam(pthread_self(), SCHED_IDLE, &idle);
    }

private:
    cpu_set_t before;
};
} // namespace

class TestMediaPlayer : public QObject {
    Q_OBJECT
private slots:
    void lengthIsExact_data();
    void lengthIsExact();
    void closedPlayerReportsZero();
    void openFailureNamesFileAndCause_data();
    void openFailureNamesFileAndCause();
    void naturalEndGivesOneNoticeAtFullLength();
    void stopRacingNaturalEndGivesOneNotice();
    void notifyFalseSuppressesTheNotice();
    void everyPlayEndsOnceBeforeItsNotice_data();
    void everyPlayEndsOnceBeforeItsNotice();
    void playFailingAtOnceStartsBeforeItEnds();
    void volumeCommandChecksDeviceAndParameters();
};

void TestMediaPlayer::lengthIsExact_data() {
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("channels");
    QTest::addColumn<int>("encoding");
    QTest::addColumn<bool>("tag");
    QTest::addColumn<int>("ms");
    QTest::newRow("cbr tagged") << 44100 << 2 << int(Encoding::Cbr) << true << 1234;
    QTest::newRow("vbr tagged") << 44100 << 2 << int(Encoding::Vbr) << true << 777;
    QTest::newRow("abr tagged") << 44100 << 2 << int(Encoding::Abr) << true << 1501;
    QTest::newRow("cbr untagged") << 44100 << 2 << int(Encoding::Cbr) << false << 1234;
    QTest::newRow("vbr untagged") << 44100 << 2 << int(Encoding::Vbr) << false << 777;
    QTest::newRow("32 kHz mono") << 32000 << 1 << int(Encoding::Cbr) << true << 999;
    QTest::newRow("48 kHz vbr untagged") << 48000 << 2 << int(Encoding::Vbr) << false << 650;
}

void TestMediaPlayer::lengthIsExact() {
    QFETCH(int, rate);
    QFETCH(int, channels);
    QFETCH(int, encoding);
    QFETCH(bool, tag);
    QFETCH(int, ms);
    ToneSpec spec;
    spec.sampleRate = rate;
    spec.channels = channels;
    spec.encoding = Encoding(encoding);
    spec.lameTag = tag;
    spec.durationMs = ms;
    const ToneFile tone = toneFile(spec);
    if (tag) QCOMPARE(tone.samples, int64_t(ms) * rate / 1000);
    MediaPlayer player;
    openFile(player, tone.path);
    QCOMPARE(player.Length(), tone.lengthMs());
    QCOMPARE(player.TrackLength(1), tone.lengthMs());
    QVERIFY(player.DeviceID() != 0);
    QCOMPARE(player.Error(), 0);
}

void TestMediaPlayer::closedPlayerReportsZero() {
    MediaPlayer player;
    QCOMPARE(player.DeviceID(), 0u);
    QCOMPARE(player.Length(), 0);
    QCOMPARE(player.Position(), 0);
    player.Stop();
    player.Close();
    openFile(player, toneFile({}).path);
    const uint32_t id = player.DeviceID();
    player.Close();
    QCOMPARE(player.DeviceID(), 0u);
    QCOMPARE(player.Length(), 0);
    QCOMPARE(player.TrackLength(1), 0);
    QCOMPARE(player.Position(), 0);
    QCOMPARE(setVolume(id, 500), MCIERR_INVALID_DEVICE_ID);
}

void TestMediaPlayer::openFailureNamesFileAndCause_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("cause");
    QTest::newRow("missing") << fixtureFolder() + "/gibt-es-nicht.mp3"
                             << "die Datei oder ihr Ordner fehlt";
    QTest::newRow("folder") << fixtureFolder() << "Ordner";
    QTest::newRow("text file") << notMp3File() << "keine gültigen Audiodaten";
    QTest::newRow("corrupt") << corruptMp3File() << "keine gültigen Audiodaten";
}

void TestMediaPlayer::openFailureNamesFileAndCause() {
    QFETCH(QString, path);
    QFETCH(QString, cause);
    MediaPlayer player;
    openFile(player, toneFile({}).path); // a failed Open leaves no earlier file open
    QSignalSpy notices(&player, &MediaPlayer::OnNotify);
    player.FileName = path;
    try {
        player.Open();
        QFAIL("Open did not raise");
    } catch (const Exception& e) {
        QVERIFY2(e.message().contains(path), qPrintable(e.message()));
        QVERIFY2(e.message().contains(cause), qPrintable(e.message()));
    }
    QCOMPARE(player.DeviceID(), 0u);
    QCOMPARE(player.Length(), 0);
    QCOMPARE(player.Position(), 0);
    QVERIFY(player.Error() > 0);
    QCoreApplication::processEvents();
    QCOMPARE(notices.count(), 0);
}

void TestMediaPlayer::naturalEndGivesOneNoticeAtFullLength() {
    ToneSpec spec;
    spec.durationMs = 700;
    spec.encoding = Encoding::Vbr;
    MediaPlayer player;
    openFile(player, toneFile(spec).path);
    QSignalSpy notices(&player, &MediaPlayer::OnNotify);
    int errorAtNotice = -1;
    int positionAtNotice = -1;
    connect(&player, &MediaPlayer::OnNotify, this, [&] {
        errorAtNotice = player.Error();
        positionAtNotice = player.Position();
    });
    player.Play();
    int last = 0;
    while (notices.isEmpty()) {
        const int position = player.Position();
        QVERIFY2(position >= last, qPrintable(QString("%1 after %2").arg(position).arg(last)));
        QVERIFY(position <= player.Length());
        last = position;
        QTest::qWait(5);
    }
    QCOMPARE(errorAtNotice, 0);
    QCOMPARE(positionAtNotice, player.Length());
    QTest::qWait(300);
    QCOMPARE(notices.count(), 1);
    QCOMPARE(notices.at(0).at(0).value<QObject*>(), &player);
    QCOMPARE(player.Position(), player.Length());
}

void TestMediaPlayer::stopRacingNaturalEndGivesOneNotice() {
    ToneSpec spec;
    spec.durationMs = 300;
    MediaPlayer player;
    // Stops land from shortly before the last sample is handed over to shortly after.
    for (int lateness = 0; lateness < 60; lateness += 5) {
        openFile(player, toneFile(spec).path);
        QSignalSpy notices(&player, &MediaPlayer::OnNotify);
        player.Play();
        QTRY_VERIFY(player.Position() >= player.Length() - 40);
        QThread::msleep(lateness);
        player.Stop();
        QTest::qWait(80);
        QCOMPARE(notices.count(), 1);
        player.Close();
        QTest::qWait(10);
        QCOMPARE(notices.count(), 1);
    }
}

void TestMediaPlayer::notifyFalseSuppressesTheNotice() {
    ToneSpec spec;
    spec.durationMs = 300;
    MediaPlayer player;
    openFile(player, toneFile(spec).path);
    QSignalSpy notices(&player, &MediaPlayer::OnNotify);
    player.setNotify(false);
    player.Play();
    QTRY_COMPARE(player.Position(), player.Length());
    QTest::qWait(50);
    QCOMPARE(notices.count(), 0);
    player.Open(); // the setting was used up: the next play notifies again
    player.Play();
    QTRY_COMPARE(notices.count(), 1);
}

void TestMediaPlayer::everyPlayEndsOnceBeforeItsNotice_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("notify");
    QTest::newRow("its end") << "" << true;
    QTest::newRow("its end, no notice asked") << "" << false;
    QTest::newRow("Stop") << "Stop" << true;
    QTest::newRow("Stop, no notice asked") << "Stop" << false;
    QTest::newRow("Close") << "Close" << true;
    QTest::newRow("Open") << "Open" << true;
    QTest::newRow("Play") << "Play" << true;
}

// What the units above the players (ducking, the play log) rely on: one playEnded for every
// play, telling what sounded, ahead of that play's OnNotify.
void TestMediaPlayer::everyPlayEndsOnceBeforeItsNotice() {
    QFETCH(QString, command);
    QFETCH(bool, notify);
    ToneSpec spec;
    spec.durationMs = 900;
    MediaPlayer player;
    openFile(player, toneFile(spec).path);
    player.SourceName = "/Musik/Einritt.mp3";
    player.SourceCaption = "Einritt";
    QStringList events;
    QList<PlayInfo> ends;
    connect(&player, &MediaPlayer::playStarted, this, [&](const PlayInfo& info) {
        events << "started";
        QCOMPARE(info.source, QString("/Musik/Einritt.mp3"));
    });
    connect(&player, &MediaPlayer::playEnded, this, [&](const PlayInfo& info) {
        events << "ended";
        ends << info;
    });
    connect(&player, &MediaPlayer::OnNotify, this, [&] { events << "notice"; });
    player.setNotify(notify);
    player.Play();
    int stoppedAt = player.Length();
    if (!command.isEmpty()) {
        QTRY_VERIFY(player.Position() > 400);
        stoppedAt = player.Position();
    }
    if (command == "Stop") player.Stop();
    if (command == "Close") player.Close();
    if (command == "Open") player.Open();
    if (command == "Play") player.Play();
    const int plays = command == "Play" ? 2 : 1;
    QTRY_COMPARE_WITH_TIMEOUT(ends.size(), plays, 5000);
    QTest::qWait(command == "Play" || command.isEmpty() ? 200 : 1200);
    QStringList expected;
    for (int i = 0; i < plays; ++i)
        expected << "started"
                 << "ended" << (notify ? QStringList{"notice"} : QStringList{});
    QCOMPARE(events, expected);
    QCOMPARE(ends.front().caption, QString("Einritt"));
    QVERIFY(!ends.front().failed);
    QVERIFY2(
        std::abs(ends.front().heardMs - stoppedAt) <= 50,
        qPrintable(
            QString("heard %1 ms, stopped at %2 ms").arg(ends.front().heardMs).arg(stoppedAt)));
}

// A play that fails in its first chunk ends on the decoder thread at once, racing the start
// that Play posts: the start must still come first, then the end, then the one notice, play
// after play, or the play log's rows would shift by one for the rest of the evening.
void TestMediaPlayer::playFailingAtOnceStartsBeforeItEnds() {
    const QString path = fixtureFolder() + "/verschwindet.mp3";
    QFile::remove(path);
    QVERIFY(QFile::copy(toneFile({}).path, path));
    OneProcessor processor; // before the player, whose threads inherit it
    MediaPlayer player;
    openFile(player, path);
    // Gone after its Open: every Play but the first reads the file itself and fails at once.
    QVERIFY(QFile::remove(path));
    player.setNotify(false);
    player.Play();
    player.Stop();
    QCoreApplication::processEvents();
    QStringList events;
    connect(&player, &MediaPlayer::playStarted, this, [&] { events << "started"; });
    connect(&player, &MediaPlayer::playEnded, this,
            [&](const PlayInfo& info) { events << (info.failed ? "failed" : "ended"); });
    connect(&player, &MediaPlayer::OnNotify, this,
            [&] { events << (player.Error() > 0 ? "notice of failure" : "notice"); });
    const QStringList expected{"started", "failed", "notice of failure"};
    processor.yieldToWoken();
    for (int play = 0; play < 100; ++play) {
        events.clear();
        player.Play();
        QVERIFY(QTest::qWaitFor([&] { return events.size() >= 3; }, 5000));
        QTest::qWait(1);
        QVERIFY2(events == expected,
                 qPrintable(QString("play %1: %2").arg(play).arg(events.join(", "))));
    }
}

void TestMediaPlayer::volumeCommandChecksDeviceAndParameters() {
    MediaPlayer player;
    openFile(player, toneFile({}).path);
    const uint32_t id = player.DeviceID();
    QCOMPARE(setVolume(id, 0), MMSYSERR_NOERROR);
    QCOMPARE(setVolume(id, 1000), MMSYSERR_NOERROR);
    QCOMPARE(setVolume(0, 500), MCIERR_INVALID_DEVICE_ID);
    QCOMPARE(setVolume(id + 1000, 500), MCIERR_INVALID_DEVICE_ID);
    QCOMPARE(setVolume(id, 1001), MCIERR_BAD_INTEGER);
    QCOMPARE(setVolume(id, 500, 0x4001), MCIERR_UNRECOGNIZED_COMMAND);
    QCOMPARE(setVolume(id, 500, MCI_DGV_SETAUDIO_VOLUME, MCI_DGV_SETAUDIO_ITEM),
             MCIERR_MISSING_PARAMETER);
    QCOMPARE(mciSendCommandA(id, MCI_SETAUDIO, MCI_DGV_SETAUDIO_ITEM | MCI_DGV_SETAUDIO_VALUE, 0),
             MCIERR_MISSING_PARAMETER);
    QCOMPARE(mciSendCommandA(id, 0x0806, 0, 0), MCIERR_UNRECOGNIZED_COMMAND);
    MediaPlayer other;
    openFile(other, toneFile({}).path);
    QVERIFY(other.DeviceID() != 0 && other.DeviceID() != id);
}

MUSIK_TEST_MAIN(TestMediaPlayer)
#include "tst_mediaplayer.moc"
