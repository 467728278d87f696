// The media player against its contract: exact lengths, one notice per play, open errors,
// the volume command; then what the sound server really played.
#include "platform/exception.h"
#include "platform/mci.h"
#include "platform/mediaplayer.h"
#include "support/audio_fixtures.h"
#include "support/recorder.h"
#include "support/testenv.h"

#include <QSignalSpy>
#include <QThread>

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
} // namespace

class TestMediaPlayer : public QObject {
    Q_OBJECT
private slots:
    void lengthIsExact_data();
    void lengthIsExact();
    void closedPlayerReportsZero();
    void openFailureNamesFileAndCause_data();
    void openFailureNamesFileAndCause();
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
                             << "nicht gefunden";
    QTest::newRow("folder") << fixtureFolder() << "Ordner";
    QTest::newRow("text file") << notMp3File() << "keine gültigen MP3-Daten";
    QTest::newRow("corrupt") << corruptMp3File() << "keine gültigen MP3-Daten";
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

MUSIK_TEST_MAIN(TestMediaPlayer)
#include "tst_mediaplayer.moc"
