// OSC on the real window and players, talking over loopback as a control surface does: what
// each address starts or stops (heard at the monitor), the volumes, the view for subscribers,
// what is dropped (and logged) and that the program answers after it, the senders the
// network setting accepts, and that nothing listens while OSC is off.
#include "oscwindow.h"

#include "commands/commands.h"
#include "osc/osccontrol.h"
#include "osc/oscfeedback.h"
#include "osc/oscinbox.h"
#include "platform/exception.h"
#include "platform/log.h"
#include "support/notices.h"
#include "support/oscsurface.h"
#include "support/recorder.h"

#include <QThread>

namespace {
enum class Before { Idle, Single, Background, SingleAndBackground, ErrorBox };

void bringTo(TfrmMusik& frm, Before before) {
    if (before == Before::Single || before == Before::SingleAndBackground)
        frm.btnPlayEinrittClick(&frm);
    if (before == Before::Background || before == Before::SingleAndBackground)
        frm.btnMediaPlayer2StartClick(&frm);
}

// Long enough for a datagram to be handled and a start to be heard.
void settle() {
    QTest::qWait(300);
}

// Every tone the window plays.
const QList<double> allTones = {slotFrequency(0), slotFrequency(1),    slotFrequency(2),
                                slotFrequency(3), backgroundFrequency, breakFrequency};

// What was heard for half a second. A tone's level is the median of its 50 ms windows, which
// hold whole periods of every tone here, so the slots' tones, 100 Hz apart, do not leak into one
// another, and a dropout of a busy machine costs a window or two, not the level. A tone that
// sounds reads about 0.5, one that does not a few hundredths at most.
struct Heard {
    Recording recording;
    int64_t from = 0, to = 0;
    double level(double frequency) const { return recording.steadyLevel(frequency, from, to, 50); }
};

// The half second from where the request was heard: the last of the moments, within a second
// of `sent`, at which a `sounding` tone began and any other ended, and not before 100 ms after
// `sent`. A busy machine may start or stop a play late, and the recording, not the clock, says
// when; a tone that is still there, or not yet, a second on fails the check that follows.
Heard heardAfter(Recorder& rec, int64_t sent, const QList<double>& sounding) {
    const auto recordedTo = [&](int64_t frame) {
        return QTest::qWaitFor([&] { return rec.frames() > frame; }, 5000);
    };
    const int64_t second = Recorder::toFrames(1000), step = Recorder::toFrames(10);
    if (!recordedTo(sent + second)) return {};
    const Recording r = rec.recording();
    int64_t from = sent + Recorder::toFrames(100);
    for (double frequency : allTones) {
        if (sounding.contains(frequency)) {
            const int64_t onset = r.toneOnset(frequency, sent, 0.2);
            if (onset >= 0 && onset < sent + second) from = std::max(from, onset + step);
            continue;
        }
        const std::vector<double> windows = r.levels(frequency, sent, sent + second, 10);
        const auto loud = std::find_if(windows.rbegin(), windows.rend(),
                                       [](double level) { return level >= 0.2; });
        if (loud != windows.rbegin()) from = std::max(from, sent + step * (windows.rend() - loud));
    }
    const int64_t to = from + Recorder::toFrames(500);
    if (!recordedTo(to)) return {};
    return {rec.recording(), from, to};
}

bool canBind(const QHostAddress& address, quint16 port) {
    QUdpSocket socket;
    return socket.bind(address, port, QAbstractSocket::DontShareAddress);
}
} // namespace

Q_DECLARE_METATYPE(Before)

class TestOsc : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void addressPlaysOrStops_data();
    void addressPlaysOrStops();
    void guardHoldsAcrossTriggers();
    void volumeMovesTheSlider_data();
    void volumeMovesTheSlider();
    void badDatagramIsDroppedAndLogged_data();
    void badDatagramIsDroppedAndLogged();
    void floodLeavesTheLogShortAndTheProgramAnswering();
    void lateRequestIsRefused();
    void senderFromTheNetwork_data();
    void senderFromTheNetwork();
    void listensOnlyWhileOn();
    void portInUseIsTold();
    void subscriberSeesTheViewAndItsChanges();
    void subscriberSeesWhatSounds();
    void subscriptionToAnotherPortAndAtMostEight();

private:
    Recorder rec;
};

void TestOsc::initTestCase() {
    QVERIFY2(rec.start(), "parec records nothing");
}

void TestOsc::addressPlaysOrStops_data() {
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QVariantList>("arguments");
    QTest::addColumn<Before>("before");
    QTest::addColumn<int>("single"); // slot that sounds afterwards, -1 none
    QTest::addColumn<Player>("music");

    using B = Before;
    using P = Player;
    const QVariantList none;
    // clang-format off
    QTest::newRow("1/start idle")
        << QByteArray("/hufklang/einzeltitel/1/start") << none << B::Idle << 0 << P::Stopped;
    QTest::newRow("2/start pressed on a surface (f 1)")
        << QByteArray("/hufklang/einzeltitel/2/start") << QVariantList{1.0f} << B::Idle << 1 << P::Stopped;
    QTest::newRow("3/start let go on a surface (f 0) does nothing")
        << QByteArray("/hufklang/einzeltitel/3/start") << QVariantList{0.0f} << B::Idle << -1 << P::Stopped;
    QTest::newRow("3/start while Einritt plays switches, background plays on")
        << QByteArray("/hufklang/einzeltitel/3/start") << QVariantList{1} << B::SingleAndBackground << 2 << P::Background;
    QTest::newRow("4/start (T) while the program's error box is open")
        << QByteArray("/hufklang/einzeltitel/4/start") << QVariantList{true} << B::ErrorBox << 3 << P::Stopped;
    QTest::newRow("einzeltitel/stop, background plays on")
        << QByteArray("/hufklang/einzeltitel/stop") << none << B::SingleAndBackground << -1 << P::Background;
    QTest::newRow("musik/hintergrund/start, the single title plays on")
        << QByteArray("/hufklang/musik/hintergrund/start") << none << B::Single << 1 << P::Background;
    QTest::newRow("musik/pausen/start idle")
        << QByteArray("/hufklang/musik/pausen/start") << none << B::Idle << -1 << P::Break;
    QTest::newRow("musik/pausen/start while background plays switches to the break list")
        << QByteArray("/hufklang/musik/pausen/start") << none << B::Background << -1 << P::Break;
    QTest::newRow("musik/stop, the single title plays on")
        << QByteArray("/hufklang/musik/stop") << none << B::SingleAndBackground << 1 << P::Stopped;
    QTest::newRow("stop ends both")
        << QByteArray("/hufklang/stop") << none << B::SingleAndBackground << -1 << P::Stopped;
    QTest::newRow("stop while the program's error box is open")
        << QByteArray("/hufklang/stop") << none << B::ErrorBox << -1 << P::Stopped;
    // clang-format on
}

void TestOsc::addressPlaysOrStops() {
    QFETCH(QByteArray, path);
    QFETCH(QVariantList, arguments);
    QFETCH(Before, before);
    QFETCH(int, single);
    QFETCH(Player, music);

    OscWindow o;
    TfrmMusik& frm = o.frm();
    bringTo(frm, before);
    settle();
    OscSurface surface;
    int64_t sent = 0;
    if (before == Before::ErrorBox) {
        // Sent and carried out while the box waits for its OK.
        if (path == "/hufklang/stop") {
            bringTo(frm, Before::SingleAndBackground);
            settle();
        }
        QString whileOpen;
        answerNextModal([&](QWidget* box) {
            sent = rec.now();
            surface.send(o.port, path, arguments);
            settle();
            whileOpen = single >= 0 ? playingDeviation(frm, o.w.folder, single)
                                    : idleDeviation(frm, o.w.folder, false);
            box->close();
        });
        Application::ShowException(Exception("Die Datei kann nicht geöffnet werden"));
        QVERIFY2(whileOpen.isEmpty(), qPrintable("while the box was open: " + whileOpen));
    } else {
        sent = rec.now();
        surface.send(o.port, path, arguments);
        settle();
    }

    const QString singles =
        single < 0 ? idleDeviation(frm, o.w.folder) : playingDeviation(frm, o.w.folder, single);
    QVERIFY2(singles.isEmpty(), qPrintable(singles));
    VERIFY_STATE(frm, music);
    QList<double> sounding;
    if (single >= 0) sounding << slotFrequency(single);
    if (music == Player::Background) sounding << backgroundFrequency;
    if (music == Player::Break) sounding << breakFrequency;
    const Heard heard = heardAfter(rec, sent, sounding);
    for (int i = 0; i < 4; ++i) {
        const double level = heard.level(slotFrequency(i));
        const QString text = QString("slot %1 at %2").arg(i + 1).arg(level);
        QVERIFY2(i == single ? level > 0.3 : level < 0.1, qPrintable(text));
    }
    const double background = heard.level(backgroundFrequency);
    const double breakMusic = heard.level(breakFrequency);
    QVERIFY2((background > 0.3) == (music == Player::Background),
             qPrintable(QString::number(background)));
    QVERIFY2((breakMusic > 0.3) == (music == Player::Break),
             qPrintable(QString::number(breakMusic)));
}

// A key and an OSC start of the same slot within the guard's time start it once.
void TestOsc::guardHoldsAcrossTriggers() {
    OscWindow o;
    TfrmMusik& frm = o.frm();
    QSignalSpy starts(frm.MediaPlayer1, &MediaPlayer::playStarted);
    OscSurface surface;
    QElapsedTimer sinceFirst;
    sinceFirst.start();
    frm.commands->run(Command::StartEinritt, Trigger::Window);
    surface.send(o.port, "/hufklang/einzeltitel/2/start", {});
    settle();
    if (sinceFirst.elapsed() >= Commands::guardMs + 300)
        QSKIP("the machine took longer than the guard to hand over the datagram");
    QCOMPARE(starts.count(), 1);
    const QString playing = playingDeviation(frm, o.w.folder, 1);
    QVERIFY2(playing.isEmpty(), qPrintable(playing));
}

void TestOsc::volumeMovesTheSlider_data() {
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QVariantList>("arguments");
    QTest::addColumn<QString>("slider");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("logged"); // empty: taken

    const QByteArray singles = "/hufklang/einzeltitel/volumen", music = "/hufklang/musik/volumen";
    QTest::newRow("einzeltitel f 0.25")
        << singles << QVariantList{0.25f} << "TrackBarPlayer1" << 250 << "";
    QTest::newRow("musik f 0.5") << music << QVariantList{0.5f} << "TrackBarPlayer2" << 500 << "";
    QTest::newRow("musik d 0.75") << music << QVariantList{0.75} << "TrackBarPlayer2" << 750 << "";
    QTest::newRow("einzeltitel i 0") << singles << QVariantList{0} << "TrackBarPlayer1" << 0 << "";
    QTest::newRow("einzeltitel f 1.5 is out of range")
        << singles << QVariantList{1.5f} << "TrackBarPlayer1" << 1000
        << "/hufklang/einzeltitel/volumen: 1.5 liegt nicht zwischen 0 und 1";
    QTest::newRow("musik f nan") << music << QVariantList{float(std::nan(""))} << "TrackBarPlayer2"
                                 << 1000
                                 << "/hufklang/musik/volumen: nan liegt nicht zwischen 0 und 1";
    QTest::newRow("musik s is the wrong type")
        << music << QVariantList{QString("laut")} << "TrackBarPlayer2" << 1000
        << "/hufklang/musik/volumen mit falschen Argumenten (,s)";
    QTest::newRow("musik without its argument")
        << music << QVariantList{} << "TrackBarPlayer2" << 1000
        << "/hufklang/musik/volumen mit falschen Argumenten (,)";
}

void TestOsc::volumeMovesTheSlider() {
    QFETCH(QByteArray, path);
    QFETCH(QVariantList, arguments);
    QFETCH(QString, slider);
    QFETCH(int, value);
    QFETCH(QString, logged);

    OscWindow o;
    auto* bar = o.frm().findChild<QSlider*>(slider);
    QCOMPARE(bar->value(), 1000);
    OscSurface surface;
    surface.send(o.port, path, arguments);
    if (logged.isEmpty()) {
        QTRY_COMPARE(bar->value(), value);
        QVERIFY2(!o.log().contains("hufklang.osc"), qPrintable(o.log()));
    } else {
        QTRY_VERIFY2(o.log().contains(logged), qPrintable(o.log()));
        QCOMPARE(bar->value(), value);
    }
}

void TestOsc::badDatagramIsDroppedAndLogged_data() {
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<QString>("logged");

    const QByteArray volume = oscMessage("/hufklang/einzeltitel/volumen", {0.5f});
    QTest::newRow("no OSC at all")
        << QByteArray("\x01\x02 kein OSC") << "keine gültige OSC-Nachricht";
    QTest::newRow("truncated in its type tags")
        << volume.left(volume.indexOf(",f") + 1) << "keine gültige OSC-Nachricht";
    QTest::newRow("truncated in its argument")
        << volume.left(volume.size() - 2) << "keine gültige OSC-Nachricht";
    QTest::newRow("address without its end")
        << QByteArray("/hufklang/stop") << "keine gültige OSC-Nachricht";
    QTest::newRow("empty datagram") << QByteArray() << "keine gültige OSC-Nachricht";
    QTest::newRow("oversized") << oscMessage("/hufklang/einzeltitel/1/start", {QString(1500, 'x')})
                               << "zu groß (mehr als 1024 Bytes)";
    QTest::newRow("start with a text")
        << oscMessage("/hufklang/einzeltitel/1/start", {QString("ja")})
        << "/hufklang/einzeltitel/1/start mit falschen Argumenten (,s)";
    QTest::newRow("start with two numbers")
        << oscMessage("/hufklang/einzeltitel/1/start", {1, 1})
        << "/hufklang/einzeltitel/1/start mit falschen Argumenten (,ii)";
    QTest::newRow("unknown address") << oscMessage("/hufklang/einzeltitel/5/start")
                                     << "unbekannte Adresse /hufklang/einzeltitel/5/start";
    QTest::newRow("bundle") << oscBundle("/hufklang/einzeltitel/1/start")
                            << "ein Bündel; nur einzelne Nachrichten werden angenommen";
    QTest::newRow("abonnieren at port 0")
        << oscMessage("/hufklang/abonnieren", {0})
        << "/hufklang/abonnieren: Port 0 liegt nicht zwischen 1 und 65535";
    QTest::newRow("abonnieren with a float") << oscMessage("/hufklang/abonnieren", {1.0f})
                                             << "/hufklang/abonnieren mit falschen Argumenten (,f)";
}

void TestOsc::badDatagramIsDroppedAndLogged() {
    QFETCH(QByteArray, datagram);
    QFETCH(QString, logged);

    OscWindow o;
    TfrmMusik& frm = o.frm();
    QSignalSpy starts(frm.MediaPlayer1, &MediaPlayer::playStarted);
    OscSurface surface;
    surface.send(o.port, datagram);
    QTRY_VERIFY2(o.log().contains(logged), qPrintable(o.log()));
    QVERIFY2(o.log().contains(QString("OSC von 127.0.0.1:%1 verworfen: ").arg(surface.port())),
             qPrintable(o.log()));
    // Still answering.
    surface.send(o.port, "/hufklang/einzeltitel/volumen", {0.5f});
    QTRY_COMPARE(frm.TrackBarPlayer1->value(), 500);
    QCOMPARE(starts.count(), 0);
    QCOMPARE(o.osc()->subscriberCount(), 0);
}

// Thousands of bad datagrams: the program keeps answering, and the log names the first few
// and counts the rest instead of filling up.
void TestOsc::floodLeavesTheLogShortAndTheProgramAnswering() {
    OscWindow o;
    OscSurface surface;
    for (int i = 0; i < 3000; ++i) {
        surface.send(o.port, QByteArray("kaputt ") + QByteArray::number(i));
        if (i % 200 == 0) QTest::qWait(1);
    }
    surface.send(o.port, "/hufklang/musik/volumen", {0.25f});
    QTRY_COMPARE_WITH_TIMEOUT(o.frm().TrackBarPlayer2->value(), 250, 10000);
    const int lines = int(o.log().count("hufklang.osc:"));
    QVERIFY2(lines >= DropLog::linesPerMinute && lines <= DropLog::linesPerMinute + 1,
             qPrintable(QString::number(lines)));
    // Told by the drop log, or by the log file's own limit where that comes first.
    QVERIFY2(o.log().contains("nur gezählt"), qPrintable(o.log()));
}

// A start that waited in the socket while the window was busy comes too late for the moment
// it was meant for.
void TestOsc::lateRequestIsRefused() {
    OscWindow o;
    TfrmMusik& frm = o.frm();
    QSignalSpy starts(frm.MediaPlayer1, &MediaPlayer::playStarted);
    OscSurface surface;
    surface.send(o.port, "/hufklang/einzeltitel/1/start", {});
    QThread::msleep(OscInbox::maxWaitMs + 300); // the window busy
    QTRY_VERIFY2(o.log().contains("verworfen: wartete"), qPrintable(o.log()));
    settle();
    QCOMPARE(starts.count(), 0);
    surface.send(o.port, "/hufklang/einzeltitel/1/start", {});
    QTRY_COMPARE(starts.count(), 1);
}

// Loopback is always allowed: a Companion on this computer stays in when a tablet is listed.
// Senders the list leaves out are tried from a network namespace in tst_oscabuse.
void TestOsc::senderFromTheNetwork_data() {
    QTest::addColumn<QByteArray>("allowed");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("logged"); // a warning besides, or empty

    QTest::newRow("listed address") << QByteArray("127.0.0.1") << "127.0.0.1"
                                    << "";
    QTest::newRow("other loopback address") << QByteArray("127.0.0.1") << "127.0.0.2"
                                            << "";
    QTest::newRow("one of several") << QByteArray("10.0.0.9, 127.0.0.2") << "127.0.0.2"
                                    << "";
    QTest::newRow("within a listed subnet") << QByteArray("127.0.0.0/24") << "127.0.0.2"
                                            << "";
    QTest::newRow("IPv6 loopback listed") << QByteArray("::1") << "::1"
                                          << "";
    QTest::newRow("IPv6 loopback, IPv4 listed") << QByteArray("127.0.0.1") << "::1"
                                                << "";
    QTest::newRow("a tablet listed, Companion on 127.0.0.1")
        << QByteArray("10.99.0.2") << "127.0.0.1"
        << "";
    QTest::newRow("a tablet listed, Companion on ::1") << QByteArray("10.99.0.2") << "::1"
                                                       << "";
    QTest::newRow("nothing listed")
        << QByteArray("") << "127.0.0.1"
        << "OSC aus dem Netz: OSCErlaubt nennt keinen Absender, es wird nur von diesem Rechner "
           "angenommen";
    QTest::newRow("a name is no address")
        << QByteArray("localhost") << "127.0.0.1"
        << "OSCErlaubt: „localhost“ ist keine Adresse und wird übergangen";
}

void TestOsc::senderFromTheNetwork() {
    QFETCH(QByteArray, allowed);
    QFETCH(QString, from);
    QFETCH(QString, logged);

    // Told as the window opens, before its log file is there.
    if (!logged.isEmpty()) QTest::ignoreMessage(QtWarningMsg, qPrintable(logged));
    OscWindow o("OSCNetz=1\r\nOSCErlaubt=" + allowed + "\r\n");
    QVERIFY(o.osc()->isListening());
    OscSurface surface{QHostAddress(from)};
    surface.send(o.port, "/hufklang/einzeltitel/volumen", {0.5f});
    QTRY_COMPARE(o.frm().TrackBarPlayer1->value(), 500);
    QVERIFY2(!o.log().contains("nicht erlaubt"), qPrintable(o.log()));
}

void TestOsc::listensOnlyWhileOn() {
    const quint16 port = freeUdpPort();
    DeskWindow w("OSCPort=" + QByteArray::number(port) + "\r\n");
    TfrmMusik& frm = *w.frm;
    auto* osc = frm.findChild<OscControl*>("osc");
    QVERIFY(!osc->isListening());
    QVERIFY(canBind(QHostAddress::LocalHost, port));
    QVERIFY(canBind(QHostAddress::LocalHostIPv6, port));

    Options on = frm.options;
    on.osc = true;
    frm.setOptions(on);
    QVERIFY(osc->isListening());
    QVERIFY(!canBind(QHostAddress::LocalHost, port));
    QVERIFY(!canBind(QHostAddress::LocalHostIPv6, port));
    // Loopback only: another address of this machine is not taken.
    QVERIFY(canBind(QHostAddress("127.0.0.2"), port));
    OscSurface surface;
    surface.send(port, "/hufklang/einzeltitel/volumen", {0.5f});
    QTRY_COMPARE(frm.TrackBarPlayer1->value(), 500);

    Options off = frm.options;
    off.osc = false;
    frm.setOptions(off);
    QVERIFY(!osc->isListening());
    QVERIFY(canBind(QHostAddress::LocalHost, port));
    QVERIFY(canBind(QHostAddress::LocalHostIPv6, port));
}

void TestOsc::portInUseIsTold() {
    const quint16 port = freeUdpPort();
    QUdpSocket other;
    QVERIFY(other.bind(QHostAddress::LocalHost, port));
    NoticeWatcher notices;
    ProgramFolder folder;
    folder.write("hufklang.INI",
                 "[Musik]\r\nOSC=1\r\nOSCPort=" + QByteArray::number(port) + "\r\n");
    startLogFile(folder.path());
    TfrmMusik frm;
    frm.show();
    const QString text = QString("Port %1 kann nicht geöffnet werden").arg(port);
    QTRY_VERIFY2(notices.all().contains("OSC: " + text), qPrintable(notices.all()));
    QVERIFY(QString::fromUtf8(folder.read("hufklang.log")).contains(text));
    QVERIFY(!frm.findChild<OscControl*>("osc")->isListening());
    // Once the port is free, OK in the dialog with the same settings opens it.
    other.close();
    frm.setOptions(frm.options);
    QVERIFY(frm.findChild<OscControl*>("osc")->isListening());
}

// What works without the players' view: the whole view at once, and the volumes as they
// change.
void TestOsc::subscriberSeesTheViewAndItsChanges() {
    OscWindow o;
    OscSurface surface;
    surface.send(o.port, "/hufklang/abonnieren", {});
    QTRY_COMPARE(surface.last.size(), 14);
    for (int n = 1; n <= 4; ++n) {
        const QByteArray slot = "/hufklang/einzeltitel/" + QByteArray::number(n);
        QCOMPARE(surface.last.value(slot + "/spielt"), QString("i 0"));
        QCOMPARE(surface.last.value(slot + "/rest"), QString("s "));
    }
    QCOMPARE(surface.last.value("/hufklang/musik/liste"), QString("s "));
    QCOMPARE(surface.last.value("/hufklang/musik/titel"), QString("s "));
    QCOMPARE(surface.last.value("/hufklang/musik/rest"), QString("s "));
    QCOMPARE(surface.last.value("/hufklang/musik/naechster"), QString("s "));
    QCOMPARE(surface.last.value("/hufklang/einzeltitel/volumen"), QString("f 1"));
    QCOMPARE(surface.last.value("/hufklang/musik/volumen"), QString("f 1"));

    surface.send(o.port, "/hufklang/musik/volumen", {0.25f});
    QTRY_COMPARE(surface.last.value("/hufklang/musik/volumen"), QString("f 0.25"));
    QCOMPARE(o.osc()->subscriberCount(), 1);
    // A second abonnieren renews, it does not add.
    surface.send(o.port, "/hufklang/abonnieren", {});
    settle();
    QCOMPARE(o.osc()->subscriberCount(), 1);
}

// Needs the players' view of the show: what sounds, the time left, the list and its songs.
void TestOsc::subscriberSeesWhatSounds() {
    OscWindow o;
    OscSurface surface;
    surface.send(o.port, "/hufklang/abonnieren", {});
    QTRY_COMPARE(surface.last.value("/hufklang/einzeltitel/2/spielt"), QString("i 0"));

    surface.send(o.port, "/hufklang/einzeltitel/2/start", {});
    QTRY_COMPARE(surface.last.value("/hufklang/einzeltitel/2/spielt"), QString("i 1"));
    QCOMPARE(surface.last.value("/hufklang/einzeltitel/1/spielt"), QString("i 0"));
    QVERIFY(QRegularExpression("^s 0:0[1-3]$")
                .match(surface.last.value("/hufklang/einzeltitel/2/rest"))
                .hasMatch());
    // Once a second while it sounds, the time left counts down.
    const QString first = surface.last.value("/hufklang/einzeltitel/2/rest");
    QTRY_VERIFY_WITH_TIMEOUT(surface.last.value("/hufklang/einzeltitel/2/rest") != first, 2500);

    surface.send(o.port, "/hufklang/musik/hintergrund/start", {});
    QTRY_COMPARE(surface.last.value("/hufklang/musik/liste"), QString("s hintergrund"));
    QVERIFY(surface.last.value("/hufklang/musik/titel").size() > 2);
    QVERIFY(surface.last.value("/hufklang/musik/rest").startsWith("s 0:0"));
    // A list of one song starts again with it.
    QVERIFY2(surface.last.value("/hufklang/musik/naechster").endsWith("(von vorn)"),
             qPrintable(surface.last.value("/hufklang/musik/naechster")));

    surface.send(o.port, "/hufklang/stop", {});
    QTRY_COMPARE(surface.last.value("/hufklang/einzeltitel/2/spielt"), QString("i 0"));
    QTRY_COMPARE(surface.last.value("/hufklang/musik/liste"), QString("s "));
}

// Eight places: a new address finds none while all eight are live, and a surface restarted on
// a new port takes the place of its own old entry.
void TestOsc::subscriptionToAnotherPortAndAtMostEight() {
    OscWindow o;
    OscSurface asking, listening;
    asking.send(o.port, "/hufklang/abonnieren", {int(listening.port())});
    QTRY_COMPARE(listening.last.size(), 14);
    QCOMPARE(asking.received, 0);

    std::vector<std::unique_ptr<OscSurface>> more;
    for (int i = 1; i < OscFeedback::maxSubscribers; ++i) {
        more.push_back(
            std::make_unique<OscSurface>(QHostAddress(QString("127.0.0.%1").arg(i + 1))));
        more.back()->send(o.port, "/hufklang/abonnieren", {});
        QTRY_VERIFY(more.back()->received > 0);
    }
    QCOMPARE(o.osc()->subscriberCount(), OscFeedback::maxSubscribers);

    OscSurface stranger{QHostAddress("127.0.0.20")};
    stranger.send(o.port, "/hufklang/abonnieren", {});
    QTRY_VERIFY2(o.log().contains(QString("schon 8 Abonnenten anderer Absender; 127.0.0.20:%1 "
                                          "wird nicht angenommen")
                                      .arg(stranger.port())),
                 qPrintable(o.log()));

    OscSurface restarted;
    restarted.send(o.port, "/hufklang/abonnieren", {});
    QTRY_COMPARE(restarted.last.size(), 14);
    QVERIFY2(o.log().contains(QString("127.0.0.1:%1 macht Platz für 127.0.0.1:%2")
                                  .arg(listening.port())
                                  .arg(restarted.port())),
             qPrintable(o.log()));
    QCOMPARE(o.osc()->subscriberCount(), OscFeedback::maxSubscribers);

    listening.forget();
    o.frm().commands->setVolume(VolumeOf::Singles, 0.5, Trigger::Window);
    QTRY_COMPARE(restarted.last.value("/hufklang/einzeltitel/volumen"), QString("f 0.5"));
    for (auto& s : more)
        QTRY_COMPARE(s->last.value("/hufklang/einzeltitel/volumen"), QString("f 0.5"));
    settle();
    QCOMPARE(listening.received, 0);
    QCOMPARE(stranger.received, 0);
}

MUSIK_TEST_MAIN(TestOsc)
#include "tst_osc.moc"
