// An output device per player: the test's sound server gets a second null sink "Zwei"; the
// list plays there and the single titles on the default sink, a device missing at start or
// vanishing mid-song falls back to the default with a notice and a mark on the player's bar,
// the music goes on, and it returns to the device as soon as the device is back. Two devices
// of one name are told apart by the sound server's own names, whatever order they came in.
#include "app/musik.h"
#include "audio/mediaplayer.h"
#include "audio/outputdevices.h"
#include "desk/desk.h"
#include "support/audio_fixtures.h"
#include "support/engine_support.h"
#include "support/notices.h"
#include "support/privateserver.h"
#include "support/recorder.h"
#include "support/testenv.h"

#include <QPushButton>
#include <QSignalSpy>

namespace {
void startList(TfrmMusik& frm, double frequency) {
    frm.TrackBarPlayer2->setValue(1000);
    frm.ListBox1->setEntries({tone(frequency, 4000).path});
    frm.ListBox1->selectIndex(0);
    QTest::mouseClick(frm.btnMediaPlayer2Start, Qt::LeftButton);
}
} // namespace

class TestEngineOutputs : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void eachPlayerSoundsOnItsOwnDevice();
    void missingDeviceAtStartFallsBackToTheDefault();
    void vanishedDeviceFallsBackAndTheMusicGoesOn();
    void musicReturnsToTheDeviceWhenItIsBack_data();
    void musicReturnsToTheDeviceWhenItIsBack();
    void aSettingMeansTheDevicesItMayBe_data();
    void aSettingMeansTheDevicesItMayBe();
    void twinsAreToldApartWhateverOrderTheyCameBackIn();

private:
    // The suite judges the list of devices, so it sees no other suite's: a server of its own.
    PrivateSoundServer server{"spk"};
    Recorder rec; // the default sink
};

void TestEngineOutputs::initTestCase() {
    QVERIFY2(server.start(), "no sound server of the suite's own");
    QVERIFY2(rec.start(), "parec records nothing");
}

void TestEngineOutputs::eachPlayerSoundsOnItsOwnDevice() {
    ExtraSink zwei("Zwei");
    QVERIFY(zwei.loaded());
    QTRY_VERIFY(MediaPlayer::outputDevices().contains("Zwei"));
    MonitorRecorder second("Zwei");
    QVERIFY(second.start());
    ProgramFolder folder;
    TfrmMusik frm;
    frm.show();
    Options options = frm.options;
    options.outputMusic = "Zwei";
    frm.setOptions(options);
    QSignalSpy problems(frm.MediaPlayer2, &MediaPlayer::outputProblem);
    const int64_t from = rec.now();
    startList(frm, 440);
    frm.TrackBarPlayer1->setValue(1000);
    frm.SiegerFileName = tone(1300, 1500).path;
    QTest::mouseClick(frm.btnPlaySieger, Qt::LeftButton);
    QTRY_VERIFY(frm.MediaPlayer1->Position() > 1000);
    const Recording onDefault = rec.recording();
    const Recording onSecond = second.recording();
    const int64_t title = onDefault.toneOnset(1300, from);
    QVERIFY2(title >= 0 && onDefault.steadyLevel(1300, title, onDefault.size()) > 0.4,
             "title not on the default");
    QVERIFY2(onDefault.level(440, from, onDefault.size()) < 0.01, "list on the default");
    const int64_t list = onSecond.toneOnset(440, 0);
    QVERIFY2(list >= 0 && onSecond.steadyLevel(440, list, onSecond.size()) > 0.4,
             "list not on Zwei");
    QVERIFY2(onSecond.level(1300, 0, onSecond.size()) < 0.01, "title on Zwei");
    QCOMPARE(problems.count(), 0);
    QTest::mouseClick(frm.btnMediaplayer2Stop, Qt::LeftButton);
}

void TestEngineOutputs::missingDeviceAtStartFallsBackToTheDefault() {
    ProgramFolder folder;
    folder.write("hufklang.INI", "[Musik]\r\nAusgabeMusik=Gibt es nicht\r\n");
    TfrmMusik frm;
    frm.show();
    QCOMPARE(frm.options.outputMusic, QString("Gibt es nicht"));
    QSignalSpy problems(frm.MediaPlayer2, &MediaPlayer::outputProblem);
    const int64_t from = rec.now();
    startList(frm, 550);
    QTRY_COMPARE(problems.count(), 1);
    const QString message = problems.at(0).at(0).toString();
    QVERIFY2(message.contains("„Gibt es nicht“") && message.contains("Standardausgabe"),
             qPrintable(message));
    QTRY_VERIFY(rec.frames() > from + ms(800));
    const Recording r = rec.recording();
    QVERIFY(r.steadyLevel(550, from + ms(300), r.size()) > 0.4);
    // Said once, not at every song.
    QTest::mouseClick(frm.btnMediaplayer2Stop, Qt::LeftButton);
    startList(frm, 550);
    QTest::qWait(300);
    QCOMPARE(problems.count(), 1);
    QTest::mouseClick(frm.btnMediaplayer2Stop, Qt::LeftButton);
}

void TestEngineOutputs::vanishedDeviceFallsBackAndTheMusicGoesOn() {
    ExtraSink zwei("Zwei");
    QVERIFY(zwei.loaded());
    QTRY_VERIFY(MediaPlayer::outputDevices().contains("Zwei"));
    ProgramFolder folder;
    TfrmMusik frm;
    frm.show();
    Options options = frm.options;
    options.outputMusic = "Zwei";
    frm.setOptions(options);
    QSignalSpy problems(frm.MediaPlayer2, &MediaPlayer::outputProblem);
    QSignalSpy notices(frm.MediaPlayer2, &MediaPlayer::OnNotify);
    startList(frm, 660);
    QTRY_VERIFY(frm.MediaPlayer2->Position() > 500);
    const int64_t vanished = rec.now();
    zwei.unload();
    QTRY_COMPARE_WITH_TIMEOUT(problems.count(), 1, 5000);
    const QString message = problems.at(0).at(0).toString();
    QVERIFY2(message.contains("„Zwei“") && message.contains("Standardausgabe"),
             qPrintable(message));
    QTRY_VERIFY(rec.frames() > rec.now() + ms(600) || rec.frames() > vanished + ms(1200));
    const Recording r = rec.recording();
    QVERIFY2(r.steadyLevel(660, vanished + ms(500), r.size()) > 0.4, "the music stopped");
    QCOMPARE(notices.count(), 0);
    QCOMPARE(frm.MediaPlayer2->Error(), 0);
    QTest::mouseClick(frm.btnMediaplayer2Stop, Qt::LeftButton);
}

void TestEngineOutputs::musicReturnsToTheDeviceWhenItIsBack_data() {
    QTest::addColumn<QString>("device"); // a name of its own: the sound system's list lags
    QTest::addColumn<bool>("atStart");   // missing when the list starts, else vanishes mid-song
    QTest::addColumn<bool>("songs");     // back while one long song plays, else between songs
    QTest::newRow("missing at start, back mid-song") << "Drei" << true << false;
    QTest::newRow("vanished mid-song, back mid-song") << "Vier" << false << false;
    QTest::newRow("vanished mid-song, back while songs follow") << "Fuenf" << false << true;
}

void TestEngineOutputs::musicReturnsToTheDeviceWhenItIsBack() {
    QFETCH(QString, device);
    QFETCH(bool, atStart);
    QFETCH(bool, songs);
    auto sink = std::make_unique<ExtraSink>(device);
    QVERIFY(sink->loaded());
    QTRY_VERIFY(MediaPlayer::outputDevices().contains(device));
    if (atStart) {
        sink.reset();
        QTRY_VERIFY(!MediaPlayer::outputDevices().contains(device));
    }
    ProgramFolder folder;
    folder.write("hufklang.INI", "[Musik]\r\nAusgabeMusik=" + device.toUtf8() + "\r\n");
    TfrmMusik frm;
    frm.show();
    QSignalSpy elsewhere(frm.MediaPlayer2, &MediaPlayer::outputElsewhere);
    NoticeWatcher notices;
    // One long song, or short ones that follow one another.
    frm.TrackBarPlayer2->setValue(1000);
    const QString song = tone(770, songs ? 1500 : 20000).path;
    frm.ListBox1->setEntries({song, song});
    frm.ListBox1->selectIndex(0);
    QTest::mouseClick(frm.btnMediaPlayer2Start, Qt::LeftButton);
    QTRY_VERIFY(frm.MediaPlayer2->Position() > 300);
    if (!atStart) sink.reset();

    // Elsewhere: told, and marked on the list's bars while it lasts.
    QTRY_COMPARE_WITH_TIMEOUT(elsewhere.count(), 1, 5000);
    QCOMPARE(elsewhere.at(0).at(0).toBool(), true);
    QTRY_VERIFY2(notices.all().contains(QString::fromUtf8("„%1“").arg(device)),
                 qPrintable(notices.all()));
    QCOMPARE(frm.ProgressBar1->mark(), QString::fromUtf8(outputElsewhereMark));
    QCOMPARE(frm.ProgressBar2->mark(), QString::fromUtf8(outputElsewhereMark));
    QCOMPARE(frm.ProgressBar3->mark(), QString()); // the single titles' output is not touched
    QVERIFY(!QApplication::activeModalWidget());

    // Back: the music returns to it, said and unmarked.
    sink = std::make_unique<ExtraSink>(device);
    QVERIFY(sink->loaded());
    MonitorRecorder onDevice(device);
    QVERIFY(onDevice.start());
    QTRY_COMPARE_WITH_TIMEOUT(elsewhere.count(), 2, 6000);
    QCOMPARE(elsewhere.at(1).at(0).toBool(), false);
    QCOMPARE(frm.ProgressBar1->mark(), QString());
    QTRY_VERIFY2(notices.all().contains("wieder da"), qPrintable(notices.all()));
    QTest::qWait(800);
    const Recording r = onDevice.recording();
    const int64_t onset = r.toneOnset(770, 0);
    QVERIFY2(onset >= 0 && r.steadyLevel(770, onset, r.size()) > 0.4, "not back on the device");
    QTest::mouseClick(frm.btnMediaplayer2Stop, Qt::LeftButton);
}

void TestEngineOutputs::aSettingMeansTheDevicesItMayBe_data() {
    QTest::addColumn<QStringList>("listed");   // as SDL lists them, in its order
    QTest::addColumn<QStringList>("server");   // "name=description" in the server's order; empty:
                                               // no server to ask
    QTest::addColumn<QStringList>("settings"); // the setting that means each listed device
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QStringList>("candidates"); // the listed names it may mean
    QTest::addColumn<QString>("opens");          // with no fallback; empty: none
    const QStringList twins{"Null Output", "Null Output (2)", "Null Output (3)"};
    const QStringList twinSettings{"Null Output <spk>", "Null Output <kopf>",
                                   "Null Output <halle>"};
    // The headphones came back after the hall's device: the server made them in that order.
    const QStringList server{"spk=Null Output", "kopf=Null Output", "halle=Null Output"};
    QTest::newRow("a name of its own") << QStringList{"Null Output", "Kopfhoerer"}
                                       << QStringList{"spk=Null Output", "k=Kopfhoerer"}
                                       << QStringList{"Null Output", "Kopfhoerer"} << "Kopfhoerer"
                                       << QStringList{"Kopfhoerer"} << "Kopfhoerer";
    QTest::newRow("twins by the server's name")
        << twins << server << twinSettings << "Null Output <halle>"
        << QStringList{"Null Output (3)"} << "Null Output (3)";
    QTest::newRow("twins by SDL's number")
        << twins << server << twinSettings << "Null Output (2)" << twins << "";
    QTest::newRow("twins by the shown name")
        << twins << server << twinSettings << "Null Output" << twins << "";
    QTest::newRow("a twin that is gone")
        << twins << server << twinSettings << "Null Output <usb>" << QStringList{} << "";
    // Unplugged and plugged back before the list was asked for: SDL numbers it as a second one.
    QTest::newRow("back with SDL's number")
        << QStringList{"Null Output", "Kopfhoerer (2)"}
        << QStringList{"spk=Null Output", "k=Kopfhoerer"}
        << QStringList{"Null Output", "Kopfhoerer"} << "Kopfhoerer" << QStringList{"Kopfhoerer (2)"}
        << "Kopfhoerer (2)";
    QTest::newRow("a server's own name that ends in a number")
        << QStringList{"Box (2)"} << QStringList{"b=Box (2)"} << QStringList{"Box (2)"} << "Box (2)"
        << QStringList{"Box (2)"} << "Box (2)";
    // A device came or went between the two questions: none of that name is told apart.
    QTest::newRow("the server lists one more")
        << QStringList{"Null Output", "Null Output (2)"} << server
        << QStringList{"Null Output", "Null Output (2)"} << "Null Output <kopf>"
        << QStringList{"Null Output", "Null Output (2)"} << "";
    // The headphones' twin unplugged while the server does not answer: never the hall's.
    QTest::newRow("one twin left, no server to ask")
        << QStringList{"Null Output", "USB Audio (2)"} << QStringList{}
        << QStringList{"Null Output", "USB Audio"} << "USB Audio <kopf>"
        << QStringList{"USB Audio (2)"} << "";
    QTest::newRow("no server to ask")
        << QStringList{"Null Output", "Null Output (2)"} << QStringList{}
        << QStringList{"Null Output", "Null Output (2)"} << "Null Output <kopf>"
        << QStringList{"Null Output", "Null Output (2)"} << "";
}

void TestEngineOutputs::aSettingMeansTheDevicesItMayBe() {
    QFETCH(QStringList, listed);
    QFETCH(QStringList, server);
    QFETCH(QStringList, settings);
    QFETCH(QString, setting);
    QFETCH(QStringList, candidates);
    QFETCH(QString, opens);
    std::optional<ServerSinks> sinks;
    if (!server.isEmpty()) {
        sinks.emplace();
        for (const QString& sink : server)
            sinks->sinks.push_back({sink.section('=', 0, 0), sink.section('=', 1)});
    }
    const OutputDevices devices(listed, sinks, QString());
    QStringList named, found;
    for (size_t i = 0; i < devices.all().size(); ++i)
        named << devices.setting(i);
    QCOMPARE(named, settings);
    for (size_t i : devices.candidates(setting))
        found << devices.all()[i].listed;
    QCOMPARE(found, candidates);
    const OutputDevices::Opening opening = devices.opening(setting, true);
    QCOMPARE(opening.listed, opens);
    QCOMPARE(opening.why.isEmpty(), !opens.isEmpty());
    // Every device's own setting opens it and no other.
    for (size_t i = 0; i < devices.all().size(); ++i)
        if (devices.candidates(settings[int(i)]).size() == 1)
            QCOMPARE(devices.opening(settings[int(i)], true).listed, listed[int(i)]);
}

void TestEngineOutputs::twinsAreToldApartWhateverOrderTheyCameBackIn() {
    // Two cards of one make: the sound system lists both as "Null Output", as the default.
    auto first = std::make_unique<ExtraSink>("ZwillingEins", "Null Output");
    ExtraSink second("ZwillingZwei", "Null Output");
    QVERIFY(first->loaded() && second.loaded());
    QTRY_COMPARE(MediaPlayer::outputDevices().filter("Null Output").size(), 3);
    // The first one unplugged and plugged back: it comes last now, and SDL's numbers moved.
    first.reset();
    QTRY_COMPARE(MediaPlayer::outputDevices().filter("Null Output").size(), 2);
    first = std::make_unique<ExtraSink>("ZwillingEins", "Null Output");
    QVERIFY(first->loaded());
    QTRY_COMPARE(MediaPlayer::outputDevices().filter("Null Output").size(), 3);
    MonitorRecorder onFirst("ZwillingEins"), onSecond("ZwillingZwei");
    QVERIFY(onFirst.start() && onSecond.start());

    ProgramFolder folder;
    folder.write("hufklang.INI", "[Musik]\r\nAusgabeMusik=Null Output <ZwillingEins>\r\n");
    TfrmMusik frm;
    frm.show();
    QSignalSpy problems(frm.MediaPlayer2, &MediaPlayer::outputProblem);
    const int64_t from = rec.now();
    startList(frm, 440);
    QTRY_VERIFY(frm.MediaPlayer2->Position() > 1000);
    QTest::mouseClick(frm.btnMediaplayer2Stop, Qt::LeftButton);
    const Recording heard = onFirst.recording(), other = onSecond.recording();
    const Recording onDefault = rec.recording();
    const int64_t onset = heard.toneOnset(440, 0);
    QVERIFY2(onset >= 0 && heard.steadyLevel(440, onset, heard.size()) > 0.4,
             "not on the device the setting names");
    QVERIFY2(other.level(440, 0, other.size()) < 0.01, "on its twin");
    QVERIFY2(onDefault.level(440, from, onDefault.size()) < 0.01, "on the default");
    QCOMPARE(problems.count(), 0);
}

MUSIK_TEST_MAIN(TestEngineOutputs)
#include "tst_engineoutputs.moc"
