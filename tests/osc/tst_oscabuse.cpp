// OSC under attack from the network: abonnieren as a reflector (bytes out for bytes in) and as
// an evictor of other senders' subscribers, commands beyond a person's pace from one sender, on
// loopback; and, from a network namespace the suite makes, senders left out of OSCErlaubt
// dropped by the system before the program reads them, and a flood from one sender, left out
// or listed, while another listed one sends starts.
#include "oscwindow.h"

#include "commands/commands.h"
#include "net/ratelimit.h"
#include "osc/oscfeedback.h"
#include "osc/oscinbox.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QThread>

#include <ctime>
#include <unistd.h>

namespace {
// A network namespace of the suite's own, joined to this one by a veth pair: this side
// 10.99.0.1 and fd99::1, the far side 10.99.0.2, 10.99.0.3, fd99::2 and fd99::3. Removed with
// the object, whatever the test did.
class FarSide {
public:
    FarSide() {
        if (::geteuid() != 0) {
            why = "a network namespace needs root";
            return;
        }
        if (QStandardPaths::findExecutable("ip").isEmpty()) {
            why = "no ip (iproute2) here";
            return;
        }
        if (!QFile::exists(sender())) {
            why = "no oscsender beside the suite";
            return;
        }
        const QString n = name, here = name + "a", there = name + "b";
        const std::vector<QStringList> steps = {
            {"netns", "add", n},
            {"link", "add", here, "type", "veth", "peer", "name", there, "netns", n},
            {"addr", "add", "10.99.0.1/24", "dev", here},
            {"-6", "addr", "add", "fd99::1/64", "dev", here, "nodad"},
            {"link", "set", here, "up"},
            {"-n", n, "addr", "add", "10.99.0.2/24", "dev", there},
            {"-n", n, "addr", "add", "10.99.0.3/24", "dev", there},
            {"-n", n, "-6", "addr", "add", "fd99::2/64", "dev", there, "nodad"},
            {"-n", n, "-6", "addr", "add", "fd99::3/64", "dev", there, "nodad"},
            {"-n", n, "link", "set", there, "up"},
            {"-n", n, "link", "set", "lo", "up"},
        };
        for (const QStringList& step : steps)
            if (!ip(step)) return;
        madeHere = true;
    }
    ~FarSide() {
        // Removing a link removes its peer at once; the namespace goes in the background.
        ip({"link", "delete", name + "a"});
        ip({"netns", "delete", name});
    }
    bool ready() const { return madeHere; }
    QString why;

    // Starts the sender inside the namespace: `count` datagrams from `from` to this side's
    // `to`:`port`, `gapMs` apart, each of `datagrams` in turn; 0 of them: until stopped, as fast
    // as it can when `gapMs` is 0 too.
    std::unique_ptr<QProcess> send(const QString& from, const QString& to, quint16 port,
                                   const QList<QByteArray>& datagrams, int count, int gapMs) const {
        QStringList hex;
        for (const QByteArray& d : datagrams)
            hex << QString::fromLatin1(d.toHex());
        auto p = std::make_unique<QProcess>();
        p->start("ip", {"netns", "exec", name, sender(), from, to, QString::number(port),
                        hex.join(','), QString::number(count), QString::number(gapMs)});
        if (!p->waitForStarted()) qWarning("oscsender did not start");
        return p;
    }
    // Waits for the sender with the event loop running, as the program needs it to.
    static bool finished(QProcess& p, int ms) {
        return QTest::qWaitFor([&] { return p.state() == QProcess::NotRunning; }, ms) &&
               p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }
    // Stops a flood; how many it sent, and in how many ms.
    static std::pair<qint64, qint64> stop(QProcess& p) {
        p.terminate();
        p.waitForFinished(10000);
        const QList<QByteArray> figures = p.readAllStandardOutput().trimmed().split(' ');
        return {figures.value(0).toLongLong(), figures.value(1).toLongLong()};
    }

private:
    static QString sender() { return QCoreApplication::applicationDirPath() + "/oscsender"; }
    bool ip(const QStringList& arguments) {
        QProcess p;
        p.start("ip", arguments);
        if (p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0)
            return true;
        why = "ip " + arguments.join(' ') + ": " + QString::fromLocal8Bit(p.readAllStandardError());
        return false;
    }
    static inline int madeBefore = 0;
    const QString name = QString("hk%1n%2").arg(::getpid()).arg(++madeBefore);
    bool madeHere = false;
};

const QByteArray subscribe = "/hufklang/abonnieren";
} // namespace

class TestOscAbuse : public QObject {
    Q_OBJECT
private slots:
    void inboxJudgesTheSender_data();
    void inboxJudgesTheSender();
    void subscribesPerSender();
    void commandsPerSender();
    void subscribeFloodSendsLessThanItBrings();
    void bytesToOneAddressAreBounded();
    void liveSubscriberOfAnotherSenderStays_data();
    void liveSubscriberOfAnotherSenderStays();
    void systemDropsSendersNotListed_data();
    void systemDropsSendersNotListed();
    void floodFromOneSenderLeavesAnothersStartsAlone_data();
    void floodFromOneSenderLeavesAnothersStartsAlone();
};

// The program's own check, which stays where the system does not filter (and fuzzing reaches).
void TestOscAbuse::inboxJudgesTheSender_data() {
    QTest::addColumn<bool>("network");
    QTest::addColumn<QString>("allowed");
    QTest::addColumn<QString>("sender");
    QTest::addColumn<bool>("runs");

    // clang-format off
    QTest::newRow("this computer only, from it") << false << "" << "127.0.0.1" << true;
    QTest::newRow("this computer only, from the network") << false << "" << "10.99.0.2" << false;
    QTest::newRow("listed") << true << "10.99.0.2" << "10.99.0.2" << true;
    QTest::newRow("listed, mapped to IPv6") << true << "10.99.0.2" << "::ffff:10.99.0.2" << true;
    QTest::newRow("not listed") << true << "10.99.0.2" << "10.99.0.3" << false;
    QTest::newRow("loopback, a tablet listed") << true << "10.99.0.2" << "127.0.0.1" << true;
    QTest::newRow("IPv6 loopback, a tablet listed") << true << "10.99.0.2" << "::1" << true;
    QTest::newRow("mapped loopback") << true << "10.99.0.2" << "::ffff:127.0.0.1" << true;
    QTest::newRow("IPv6 subnet") << true << "fd99::/64" << "fd99::3" << true;
    QTest::newRow("outside the IPv6 subnet") << true << "fd99::/64" << "fd98::3" << false;
    QTest::newRow("IPv4 subnet in IPv6 form") << true << "::ffff:10.99.0.0/120" << "10.99.0.3" << true;
    // clang-format on
}

void TestOscAbuse::inboxJudgesTheSender() {
    QFETCH(bool, network);
    QFETCH(QString, allowed);
    QFETCH(QString, sender);
    QFETCH(bool, runs);

    int ran = 0;
    OscInbox inbox(
        {[&](Command) { ++ran; }, [](VolumeOf, double) {}, [](const QHostAddress&, quint16) {}});
    inbox.setSenders(network, AllowedSenders::parse(allowed));
    inbox.take(oscMessage("/hufklang/stop"), QHostAddress(sender), 9001, 0);
    QCOMPARE(ran, runs ? 1 : 0);
}

// A burst of abonnieren from one address is cut at the burst, another address keeps its own
// share, and the share comes back with time.
void TestOscAbuse::subscribesPerSender() {
    std::vector<QString> taken;
    OscInbox inbox({[](Command) {}, [](VolumeOf, double) {},
                    [&](const QHostAddress& a, quint16) { taken.push_back(a.toString()); }});
    inbox.setSenders(false, {});
    const QByteArray d = oscMessage(subscribe);
    for (int i = 0; i < 50; ++i)
        inbox.take(d, QHostAddress("127.0.0.3"), quint16(20000 + i), 0);
    QCOMPARE(int(taken.size()), OscInbox::subscribeBurst);
    inbox.take(d, QHostAddress("::ffff:127.0.0.3"), 20100, 0); // the same sender
    inbox.take(d, QHostAddress("127.0.0.2"), 20101, 0);
    QCOMPARE(int(taken.size()), OscInbox::subscribeBurst + 1);
    QCOMPARE(taken.back(), QString("127.0.0.2"));
    QTest::qWait(int(1000 / OscInbox::subscribesPerSecond) + 50);
    inbox.take(d, QHostAddress("127.0.0.3"), 20102, 0);
    QCOMPARE(int(taken.size()), OscInbox::subscribeBurst + 2);
}

// Commands from one sender beyond the burst are dropped, another sender's still run, and a
// fader's volumes from the flooding sender all pass.
void TestOscAbuse::commandsPerSender() {
    std::vector<QString> ran;
    int volumes = 0;
    OscInbox inbox({[&](Command c) { ran.push_back(rowOf(c).name); },
                    [&](VolumeOf, double) { ++volumes; }, [](const QHostAddress&, quint16) {}});
    inbox.setSenders(false, {});
    for (int i = 0; i < 50; ++i)
        inbox.take(oscMessage("/hufklang/stop"), QHostAddress("127.0.0.3"), 20000, 0);
    QCOMPARE(int(ran.size()), CommandRate::burst);
    inbox.take(oscMessage("/hufklang/einzeltitel/2/start"), QHostAddress("127.0.0.2"), 20001, 0);
    QCOMPARE(int(ran.size()), CommandRate::burst + 1);
    QCOMPARE(ran.back(), QString("Einritt"));
    for (int i = 0; i < 50; ++i)
        inbox.take(oscMessage("/hufklang/musik/volumen", {float(i) / 50}),
                   QHostAddress("127.0.0.3"), 20000, 0);
    QCOMPARE(volumes, 50);
}

// Thousands of abonnieren naming another port (as someone who forges that port's address
// would send them): what reaches that port is bounded, far less than what was sent, and it
// stays a working subscriber.
void TestOscAbuse::subscribeFloodSendsLessThanItBrings() {
    OscWindow o;
    OscSurface forger, victim;
    const QByteArray d = oscMessage(subscribe, {int(victim.port())});
    qint64 sentBytes = 0;
    for (int i = 0; i < 3000; ++i) {
        forger.send(o.port, d);
        sentBytes += d.size();
        if (i % 200 == 199) QTest::qWait(20);
    }
    QTest::qWait(1500);
    const double seconds = double(victim.clock.elapsed()) / 1000;
    const double bound =
        OscFeedback::burstBytesPerAddress + OscFeedback::bytesPerSecondPerAddress * seconds;
    const QString figures = QString("%1 bytes in, %2 out in %3 s")
                                .arg(sentBytes)
                                .arg(victim.receivedBytes)
                                .arg(seconds);
    QVERIFY2(victim.receivedBytes > 0 && victim.receivedBytes <= bound, qPrintable(figures));
    QVERIFY2(victim.receivedBytes < sentBytes / 4, qPrintable(figures));
    QVERIFY2(o.log().contains("verworfen: abonnieren öfter als"), qPrintable(o.log()));

    QCOMPARE(o.osc()->subscriberCount(), 1);
    o.frm().commands->setVolume(VolumeOf::Music, 0.25, Trigger::Window);
    QTRY_COMPARE(victim.last.value("/hufklang/musik/volumen"), QString("f 0.25"));
}

// Four subscribers at one address while a fader moves for a second: what the address receives
// stays within its budget, and the last position still reaches every one of them.
void TestOscAbuse::bytesToOneAddressAreBounded() {
    OscWindow o;
    const QHostAddress at("127.0.0.3");
    OscSurface asking{at};
    std::vector<std::unique_ptr<OscSurface>> subscribers;
    for (int i = 0; i < OscFeedback::maxPerAddress; ++i) {
        subscribers.push_back(std::make_unique<OscSurface>(at));
        asking.send(o.port, subscribe, {int(subscribers.back()->port())});
    }
    for (auto& s : subscribers)
        QTRY_COMPARE(s->last.size(), 14);

    QElapsedTimer moving;
    moving.start();
    qint64 before = 0;
    for (auto& s : subscribers)
        before += s->receivedBytes;
    for (int i = 0; moving.elapsed() < 1000; ++i) {
        o.frm().commands->setVolume(VolumeOf::Music, i % 2 ? 0.3 : 0.7, Trigger::Window);
        QTest::qWait(2);
    }
    o.frm().commands->setVolume(VolumeOf::Music, 0.5, Trigger::Window);
    qint64 received = -before;
    for (auto& s : subscribers)
        received += s->receivedBytes;
    const double bound = OscFeedback::burstBytesPerAddress +
                         OscFeedback::bytesPerSecondPerAddress * double(moving.elapsed()) / 1000;
    QVERIFY2(received <= bound,
             qPrintable(QString("%1 bytes, at most %2").arg(received).arg(bound)));
    for (auto& s : subscribers)
        QTRY_COMPARE(s->last.value("/hufklang/musik/volumen"), QString("f 0.5"));
}

void TestOscAbuse::liveSubscriberOfAnotherSenderStays_data() {
    QTest::addColumn<int>("addresses"); // from 127.0.0.3 on
    QTest::addColumn<int>("portsEach");
    QTest::addColumn<QString>("logged"); // a pattern; %1 the last port named

    QTest::newRow("one sender naming eight ports")
        << 1 << 8
        << R"(schon 4 Abonnenten von 127\.0\.0\.3; 127\.0\.0\.3:\d+ macht Platz für 127\.0\.0\.3:%1)";
    QTest::newRow("eight senders")
        << 8 << 1
        << R"(schon 8 Abonnenten anderer Absender; 127\.0\.0\.10:%1 wird nicht angenommen)";
}

void TestOscAbuse::liveSubscriberOfAnotherSenderStays() {
    QFETCH(int, addresses);
    QFETCH(int, portsEach);
    QFETCH(QString, logged);

    OscWindow o;
    OscSurface victim{QHostAddress("127.0.0.2")};
    victim.send(o.port, subscribe, {});
    QTRY_COMPARE(victim.last.size(), 14);

    std::vector<std::unique_ptr<OscSurface>> others;
    for (int a = 0; a < addresses; ++a) {
        const QHostAddress at(QString("127.0.0.%1").arg(3 + a));
        OscSurface asking{at};
        for (int i = 0; i < portsEach; ++i) {
            // Past the limit on abonnieren, so that every one of them is weighed for a place.
            if (i > 0 && i % OscInbox::subscribeBurst == 0)
                QTest::qWait(int(1000 * OscInbox::subscribeBurst / OscInbox::subscribesPerSecond) +
                             100);
            others.push_back(std::make_unique<OscSurface>(at));
            asking.send(o.port, subscribe, {int(others.back()->port())});
        }
    }
    const QRegularExpression line(logged.arg(others.back()->port()));
    QTRY_VERIFY2(o.log().contains(line), qPrintable(o.log()));
    QVERIFY(o.osc()->subscriberCount() <= OscFeedback::maxSubscribers);

    o.frm().commands->setVolume(VolumeOf::Singles, 0.5, Trigger::Window);
    QTRY_COMPARE(victim.last.value("/hufklang/einzeltitel/volumen"), QString("f 0.5"));
}

void TestOscAbuse::systemDropsSendersNotListed_data() {
    QTest::addColumn<QByteArray>("allowed");
    QTest::addColumn<QString>("from"); // an address of the far side
    QTest::addColumn<bool>("acts");

    QTest::newRow("listed") << QByteArray("10.99.0.2") << "10.99.0.2" << true;
    QTest::newRow("not listed") << QByteArray("10.99.0.2") << "10.99.0.3" << false;
    QTest::newRow("within a listed subnet") << QByteArray("10.99.0.0/30") << "10.99.0.3" << true;
    QTest::newRow("outside a listed subnet") << QByteArray("10.99.0.0/31") << "10.99.0.2" << false;
    QTest::newRow("one of several, IPv4 and IPv6")
        << QByteArray("fd99::2, 10.99.0.3") << "10.99.0.3" << true;
    QTest::newRow("IPv6 listed") << QByteArray("fd99::2") << "fd99::2" << true;
    QTest::newRow("IPv6 not listed") << QByteArray("fd99::2") << "fd99::3" << false;
    QTest::newRow("IPv6 subnet") << QByteArray("fd99::/64") << "fd99::3" << true;
    QTest::newRow("IPv4 subnet in IPv6 form")
        << QByteArray("::ffff:10.99.0.0/120") << "10.99.0.3" << true;
    QTest::newRow("IPv6 sender, only IPv4 listed") << QByteArray("10.99.0.2") << "fd99::2" << false;
    QTest::newRow("nothing listed") << QByteArray("") << "10.99.0.2" << false;
}

void TestOscAbuse::systemDropsSendersNotListed() {
    QFETCH(QByteArray, allowed);
    QFETCH(QString, from);
    QFETCH(bool, acts);

    FarSide far;
    if (!far.ready()) QSKIP(qPrintable("no network namespace: " + far.why));
    OscWindow o("OSCNetz=1\r\nOSCErlaubt=" + allowed + "\r\n");
    const QString to = from.contains(':') ? "fd99::1" : "10.99.0.1";
    auto p =
        far.send(from, to, o.port, {oscMessage("/hufklang/einzeltitel/volumen", {0.5f})}, 1, 0);
    QVERIFY(FarSide::finished(*p, 10000));
    if (acts) {
        QTRY_COMPARE(o.frm().TrackBarPlayer1->value(), 500);
    } else {
        // What was sent before a start from this computer has been judged once that start ran.
        QTest::qWait(200);
        OscSurface here;
        here.send(o.port, "/hufklang/musik/volumen", {0.25f});
        QTRY_COMPARE(o.frm().TrackBarPlayer2->value(), 250);
        QCOMPARE(o.frm().TrackBarPlayer1->value(), 1000);
        // Dropped before the program read it: not even a line for it.
        QVERIFY2(!o.log().contains("nicht erlaubt"), qPrintable(o.log()));
    }
}

void TestOscAbuse::floodFromOneSenderLeavesAnothersStartsAlone_data() {
    QTest::addColumn<QByteArray>("allowed");
    QTest::addColumn<QList<QByteArray>>("flood"); // sent in turn
    QTest::addColumn<int>("gapMs");               // 0: as fast as it can
    QTest::addColumn<QString>("logged");

    // Dropped by the system: nothing of it is read.
    QTest::newRow("left out, as fast as it can")
        << QByteArray("10.99.0.2") << QList<QByteArray>{oscMessage("/hufklang/einzeltitel/1/start")}
        << 0 << QString();
    // Eight commands in turn: the guard against double presses holds back only the repeat of
    // one, so without a limit per sender each of them would run every guardMs.
    QList<QByteArray> everyOtherCommand;
    for (const char* address : {"/hufklang/einzeltitel/1/start", "/hufklang/einzeltitel/3/start",
                                "/hufklang/einzeltitel/4/start", "/hufklang/einzeltitel/stop",
                                "/hufklang/musik/hintergrund/start", "/hufklang/musik/pausen/start",
                                "/hufklang/musik/stop", "/hufklang/stop"})
        everyOtherCommand << oscMessage(address);
    QTest::newRow("listed, every other command in turn")
        << QByteArray("10.99.0.2, 10.99.0.3") << everyOtherCommand << 1
        << "OSC von 10.99.0.3:\\d+ verworfen: mehr als 10 Befehle je Sekunde";
}

// One sender floods from the far side while a listed one there starts a slot eight times, past
// the guard against double presses: every start is carried out, and of the flood's commands
// no more than a person could press.
void TestOscAbuse::floodFromOneSenderLeavesAnothersStartsAlone() {
    QFETCH(QByteArray, allowed);
    QFETCH(QList<QByteArray>, flood);
    QFETCH(int, gapMs);
    QFETCH(QString, logged);

    FarSide far;
    if (!far.ready()) QSKIP(qPrintable("no network namespace: " + far.why));
    OscWindow o("OSCNetz=1\r\nOSCErlaubt=" + allowed + "\r\n");
    QSignalSpy ran(o.frm().commands, &Commands::ran);

    const std::clock_t cpuBefore = std::clock();
    std::vector<std::unique_ptr<QProcess>> floods;
    // At full speed half the machine's cores, at most four, so that the window and the sound
    // server keep some.
    const int senders = gapMs > 0 ? 1 : std::clamp(QThread::idealThreadCount() / 2, 1, 4);
    for (int i = 0; i < senders; ++i)
        floods.push_back(far.send("10.99.0.3", "10.99.0.1", o.port, flood, 0, gapMs));
    QTest::qWait(300);
    const int starts = 8;
    auto listed =
        far.send("10.99.0.2", "10.99.0.1", o.port, {oscMessage("/hufklang/einzeltitel/2/start")},
                 starts, Commands::guardMs + 100);
    QVERIFY(FarSide::finished(*listed, 30000));
    QTest::qWait(300);
    qint64 flooded = 0, floodMs = 0;
    for (auto& f : floods) {
        const auto [sent, ms] = FarSide::stop(*f);
        flooded += sent;
        floodMs = std::max(floodMs, ms);
    }
    // What was read before the flood stopped is judged by now.
    QTest::qWait(300);
    const QString figures =
        QString("%1 datagrams flooded in %2 ms (%3 a second); the program used %4 ms of "
                "processor time meanwhile")
            .arg(flooded)
            .arg(floodMs)
            .arg(floodMs ? flooded * 1000 / floodMs : 0)
            .arg(qint64(std::clock() - cpuBefore) * 1000 / CLOCKS_PER_SEC);
    qInfo().noquote() << figures;
    QVERIFY2(flooded > 0, qPrintable(figures));

    int startsRun = 0, floodRun = 0;
    for (const QList<QVariant>& r : ran) {
        if (r.at(1).value<Trigger>() != Trigger::Osc) continue;
        if (r.at(0).value<Command>() == Command::StartEinritt)
            ++startsRun;
        else
            ++floodRun;
    }
    QVERIFY2(startsRun == starts, qPrintable(QString("%1 of %2 starts carried out; %3\n%4")
                                                 .arg(startsRun)
                                                 .arg(starts)
                                                 .arg(figures, o.log())));
    const double atMost = CommandRate::burst + CommandRate::perSecond * (floodMs / 1000.0 + 1);
    QVERIFY2(floodRun <= atMost,
             qPrintable(QString("%1 of the flood's commands ran, at most %2 may; %3")
                            .arg(floodRun)
                            .arg(atMost)
                            .arg(figures)));
    if (!logged.isEmpty())
        QVERIFY2(o.log().contains(QRegularExpression(logged)), qPrintable(o.log()));
}

MUSIK_TEST_MAIN(TestOscAbuse)
#include "tst_oscabuse.moc"
