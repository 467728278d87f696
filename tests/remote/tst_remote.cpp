// The phone remote on the real window and players, with WebSocket clients on loopback as the
// page is one: every refusal (key, role, Origin, Host, size, number of pages, rate, age) with
// nothing played and a line in the log, a right command heard at the monitor, the view a page
// receives, the page itself, the keys in the settings file, the dialog's page, and that
// nothing listens while the remote is off.
#include "../desk/deskwindow.h"

#include "commands/commands.h"
#include "desk/settingsdialog.h"
#include "net/ratelimit.h"
#include "platform/filelimit.h"
#include "platform/log.h"
#include "remote/pageserver.h"
#include "remote/remotecontrol.h"
#include "remote/remotekeys.h"
#include "remote/remotelimits.h"
#include "support/loopbacksocket.h"
#include "support/notices.h"
#include "support/recorder.h"
#include "support/remotepage.h"

#include <QJsonArray>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTabWidget>
#include <QTcpServer>
#include <QThread>

#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
const QString keyControl = "Bedienen-0123456789abcdefghijklm";
const QString keyView = "Ansehen_0123456789abcdefghijklmn";

// A shown window with the remote on at a free port with the two keys, both volumes full, its
// log in the program folder.
struct RemoteWindow {
    explicit RemoteWindow(const QByteArray& extra = {}, quint16 at = freeTcpPort())
        : port(at),
          w("Volumen1=1000\r\nVolumen2=1000\r\nFernbedienung=1\r\nFernbedienungPort=" +
            QByteArray::number(port) + "\r\nFernbedienungBedienen=" + keyControl.toLatin1() +
            "\r\nFernbedienungAnsehen=" + keyView.toLatin1() + "\r\n" + extra) {
        startLogFile(w.folder.path());
    }
    TfrmMusik& frm() { return *w.frm; }
    RemoteControl* remote() { return w.frm->findChild<RemoteControl*>("remote"); }
    QString log() const { return QString::fromUtf8(w.folder.read("hufklang.log")); }
    quint16 port;
    DeskWindow w;
};

bool canListen(quint16 port) {
    QTcpServer probe;
    return probe.listen(QHostAddress::Any, port);
}

// What a GET of `path` with `host` answers: status and body.
std::pair<int, QByteArray> get(quint16 port, const QString& path, const QByteArray& host = {},
                               QList<QByteArray>* headers = nullptr) {
    QNetworkAccessManager manager;
    QNetworkRequest request(QUrl(QString("http://127.0.0.1:%1%2").arg(port).arg(path)));
    if (!host.isEmpty()) request.setRawHeader("Host", host);
    QNetworkReply* reply = manager.get(request);
    if (!QTest::qWaitFor([reply] { return reply->isFinished(); }, 5000)) return {0, {}};
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (headers)
        for (const auto& pair : reply->rawHeaderPairs())
            *headers << pair.first.toLower() + ": " + pair.second;
    const QByteArray body = reply->readAll();
    delete reply;
    return {status, body};
}

// What the server answers on `fd` within `ms`, until it closes: the bytes, and whether it
// closed (end of stream or reset).
std::pair<QByteArray, bool> answerOf(int fd, int ms) {
    timeval wait{0, 50000};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    QByteArray got;
    QElapsedTimer clock;
    clock.start();
    char buffer[4096];
    while (clock.elapsed() < ms) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) return {got, true};
        if (n > 0) got.append(buffer, qsizetype(n));
        QCoreApplication::processEvents();
    }
    return {got, false};
}

// A WebSocket from `from` that shakes hands as a page would and then says nothing, not even
// its key; -1 when the handshake failed.
int silentSocket(quint16 port, const char* from, int receiveBuffer = 0) {
    const int fd = loopbackSocket(port, from, receiveBuffer);
    if (fd < 0) return -1;
    const QByteArray upgrade = webSocketUpgrade(port);
    ::send(fd, upgrade.constData(), size_t(upgrade.size()), MSG_NOSIGNAL);
    QByteArray answer;
    timeval wait{2, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    // A byte at a time, so that nothing after the answer is read.
    char byte = 0;
    while (!answer.endsWith("\r\n\r\n") && ::recv(fd, &byte, 1, 0) == 1)
        answer.append(byte);
    if (!answer.startsWith("HTTP/1.1 101")) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// A child process holding `count` connections to `port` that send nothing, until it is
// killed: the window's own files are not spent on them.
pid_t idleConnections(quint16 port, int count, const char* from = "127.0.0.1") {
    int ready[2];
    if (pipe(ready) != 0) return -1;
    const pid_t child = fork();
    if (child == 0) {
        ::close(ready[0]);
        rlimit limit{rlim_t(count + 64), rlim_t(count + 64)};
        setrlimit(RLIMIT_NOFILE, &limit);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        inet_pton(AF_INET, from, &local.sin_addr);
        for (int i = 0; i < count; ++i) {
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            ::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local);
            ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to);
        }
        const char one = 1;
        (void)!::write(ready[1], &one, 1);
        for (;;)
            pause();
    }
    ::close(ready[1]);
    char one = 0;
    (void)!::read(ready[0], &one, 1);
    ::close(ready[0]);
    return child;
}

enum class Refusal {
    NoKey,
    WrongKey,
    RevokedKey,
    CommandBeforeKey,
    ViewOnly,
    ForeignOrigin,
    NoOrigin,
    ForeignHost,
    NameAsHost,
    Oversized,
    BeyondSocketLimit,
    NinthPage,
    Flood,
    Stale,
    NeverSent,
    NotJson,
    UnknownCommand,
};
} // namespace

Q_DECLARE_METATYPE(Refusal)

class TestRemote : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void refusedAndNothingPlayed_data();
    void refusedAndNothingPlayed();
    void rightCommandPlays_data();
    void rightCommandPlays();
    void volumeFromThePage();
    void pageSeesTheShow();
    void viewOnlySeesTheSame();
    void pageIsServedWithoutItsKey();
    void listensOnlyWhileOn();
    void portInUseIsTold();
    void keysAreMadeOnceAndKept_data();
    void keysAreMadeOnceAndKept();
    void dialogShowsCodesAndPairsAgain();
    void proofIsHmacSha256();
    void idleConnectionsPastTheLimit();
    void oneAddressCannotTakeEveryThread();
    void refusedBeforeTheReserveIsAtRisk();
    void pageThatDoesNotReadIsDropped();
    void pipelinedRequestsUnread();
    void endlessHeaders_data();
    void endlessHeaders();
    void placesForPairedPages_data();
    void placesForPairedPages();

private:
    Recorder rec;
};

void TestRemote::initTestCase() {
    QVERIFY2(rec.start(), "parec records nothing");
}

void TestRemote::refusedAndNothingPlayed_data() {
    QTest::addColumn<Refusal>("refusal");
    QTest::addColumn<int>("closeCode"); // 0: the page stays, the request is answered "abgelehnt"
    QTest::addColumn<QString>("logged");

    using R = Refusal;
    // clang-format off
    QTest::newRow("no key") << R::NoKey << 1008 << "abgewiesen: ohne Schlüssel";
    QTest::newRow("wrong key") << R::WrongKey << 1008 << "abgewiesen: falscher Schlüssel";
    QTest::newRow("revoked key") << R::RevokedKey << 1008 << "abgewiesen: falscher Schlüssel";
    QTest::newRow("command before the key") << R::CommandBeforeKey << 1008 << "abgewiesen: ohne Schlüssel";
    QTest::newRow("view only sends a command") << R::ViewOnly << 0 << "verworfen: diese Seite darf nur ansehen";
    QTest::newRow("foreign Origin") << R::ForeignOrigin << 1008 << "abgewiesen: fremde Herkunft (Origin „http://evil.example“)";
    QTest::newRow("no Origin") << R::NoOrigin << 1008 << "abgewiesen: fremde Herkunft";
    QTest::newRow("foreign Host") << R::ForeignHost << 1008 << "abgewiesen: fremder Host „evil.example:";
    QTest::newRow("a name as Host") << R::NameAsHost << 1008 << "abgewiesen: fremder Host „hufklang.example:";
    QTest::newRow("oversized message") << R::Oversized << 0 << "verworfen: zu groß (mehr als 1024 Bytes)";
    QTest::newRow("beyond the socket's limit") << R::BeyondSocketLimit << 1009 << "getrennt: 1009";
    QTest::newRow("a ninth page") << R::NinthPage << 1008 << "abgewiesen: schon 8 Seiten verbunden";
    QTest::newRow("a flood") << R::Flood << 0 << "verworfen: mehr als 10 Befehle je Sekunde";
    QTest::newRow("stale command") << R::Stale << 0 << "verworfen: zu spät: die Seite hatte seit mehr als 2 s nichts vom Programm gehört";
    QTest::newRow("a number never sent") << R::NeverSent << 0 << "verworfen: Stand 999 wurde nie gesendet";
    QTest::newRow("no JSON") << R::NotJson << 0 << "verworfen: keine gültige Nachricht";
    QTest::newRow("unknown command") << R::UnknownCommand << 0 << "verworfen: unbekannter Befehl „Fanfare“";
    // clang-format on
}

// Each case ends with the start of the Siegerfanfare that the refused page asks for.
void TestRemote::refusedAndNothingPlayed() {
    QFETCH(Refusal, refusal);
    QFETCH(int, closeCode);
    QFETCH(QString, logged);

    RemoteWindow r;
    TfrmMusik& frm = r.frm();
    QSignalSpy singles(frm.MediaPlayer1, &MediaPlayer::playStarted);
    QSignalSpy music(frm.MediaPlayer2, &MediaPlayer::playStarted);
    const QByteArray ours = QString("127.0.0.1:%1").arg(r.port).toLatin1();
    const QByteArray port = QByteArray::number(r.port);
    std::vector<std::unique_ptr<RemotePage>> others;

    std::unique_ptr<RemotePage> page;
    auto make = [&](const QByteArray& origin = {}, const QByteArray& host = {}) {
        page = std::make_unique<RemotePage>(r.port, origin, host);
        QVERIFY(page->open());
    };
    switch (refusal) {
    case Refusal::NoKey:
        make();
        QVERIFY(!page->pair(QString()));
        break;
    case Refusal::WrongKey:
        make();
        QVERIFY(!page->pair(keyControl.left(31) + "x"));
        break;
    case Refusal::RevokedKey: {
        auto before = std::make_unique<RemotePage>(r.port);
        QVERIFY(before->pair(keyControl));
        Options renewed = frm.options;
        renewed.remoteKeyControl = makeRemoteKey();
        frm.setOptions(renewed);
        QCOMPARE(before->waitForClose(), 1008);
        QVERIFY(r.log().contains("abgewiesen: neu gekoppelt, der Schlüssel gilt nicht mehr"));
        make();
        QVERIFY(!page->pair(keyControl));
        break;
    }
    case Refusal::CommandBeforeKey:
        make();
        break;
    case Refusal::ViewOnly:
        make();
        QVERIFY(page->pair(keyView));
        break;
    case Refusal::ForeignOrigin:
        make("http://evil.example");
        break;
    case Refusal::NoOrigin:
        make("-");
        break;
    case Refusal::ForeignHost:
        make({}, "evil.example:" + port);
        break;
    case Refusal::NameAsHost:
        // Where a foreign site's name points at this computer (DNS rebinding), its page would
        // send its own name and its own origin.
        make("http://hufklang.example:" + port, "hufklang.example:" + port);
        break;
    case Refusal::Oversized:
    case Refusal::BeyondSocketLimit:
    case Refusal::Flood:
    case Refusal::Stale:
    case Refusal::NeverSent:
    case Refusal::NotJson:
    case Refusal::UnknownCommand:
        make();
        QVERIFY(page->pair(keyControl));
        break;
    case Refusal::NinthPage:
        for (int i = 0; i < RemoteControl::maxPages; ++i) {
            others.push_back(std::make_unique<RemotePage>(r.port));
            QVERIFY(others.back()->pair(i % 2 ? keyView : keyControl));
        }
        QTRY_COMPARE(r.remote()->pageCount(), RemoteControl::maxPages);
        QTRY_COMPARE(frm.lblFernbedienung->text(), QString("Fernbedienung: 8 Seiten"));
        // One that only views finds no place; one to control would take a viewer's.
        make();
        QVERIFY(!page->pair(keyView));
        break;
    }

    const QJsonObject sieger{{"typ", "befehl"}, {"befehl", "Sieger"}};
    switch (refusal) {
    case Refusal::Oversized: {
        QJsonObject padded = sieger;
        padded.insert("stand", page->lastNumber);
        padded.insert("fuell", QString(1500, 'x'));
        page->send(padded);
        break;
    }
    case Refusal::BeyondSocketLimit: {
        QJsonObject padded = sieger;
        padded.insert("stand", page->lastNumber);
        padded.insert("fuell", QString(RemoteLimits::frameBytes + 100, 'x'));
        page->send(padded);
        break;
    }
    case Refusal::Flood:
        // Twice the burst: the bucket is empty unless a whole second went by meanwhile.
        for (int i = 0; i < 2 * CommandRate::burst; ++i)
            page->volume("musik", 0.5 + i / 100.0);
        page->command("Sieger");
        break;
    case Refusal::Stale: {
        // The page's network stalled: it still names the view it had, while the program has
        // sent more since.
        const qint64 had = page->lastNumber;
        QTest::qWait(RemoteControl::staleMs + 300);
        QVERIFY(page->lastNumber > had);
        page->command("Sieger", had);
        break;
    }
    case Refusal::NeverSent:
        page->command("Sieger", 999);
        break;
    case Refusal::NotJson:
        page->sendText("Sieger!");
        break;
    case Refusal::UnknownCommand:
        page->command("Fanfare");
        break;
    default:
        page->command("Sieger", 0);
    }

    if (closeCode != 0) {
        QCOMPARE(page->waitForClose(), closeCode);
    } else {
        QTRY_VERIFY(!page->refusals.isEmpty());
        QVERIFY(page->isOpen());
    }
    QTRY_VERIFY2(r.log().contains(logged), qPrintable(r.log()));
    QTest::qWait(300);
    QCOMPARE(singles.count(), 0);
    QCOMPARE(music.count(), 0);
    QCOMPARE(frm.MediaPlayer1->DeviceID(), 0u);
    if (refusal == Refusal::Flood) QTRY_COMPARE(frm.TrackBarPlayer2->value(), 590);
    // Those already paired work on.
    if (refusal == Refusal::NinthPage) {
        others.front()->command("Sieger");
        QTRY_COMPARE(singles.count(), 1);
    }
}

void TestRemote::rightCommandPlays_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("slot");     // that sounds afterwards, -1 none
    QTest::addColumn<double>("music"); // frequency that sounds afterwards, 0 none

    QTest::newRow("Sieger") << "Sieger" << 2 << 0.0;
    QTest::newRow("Eroeffnung") << "Eroeffnung" << 0 << 0.0;
    QTest::newRow("Hintergrund") << "Hintergrund" << -1 << backgroundFrequency;
    QTest::newRow("Pausen") << "Pausen" << -1 << breakFrequency;
}

void TestRemote::rightCommandPlays() {
    QFETCH(QString, command);
    QFETCH(int, slot);
    QFETCH(double, music);

    RemoteWindow r;
    RemotePage page(r.port);
    QVERIFY(page.pair(keyControl));
    page.command(command);
    QTest::qWait(700);
    const int64_t to = rec.now();
    QTRY_VERIFY(rec.frames() > to);
    const Recording heard = rec.recording();
    for (int i = 0; i < 4; ++i) {
        const double level = heard.steadyLevel(slotFrequency(i), to - Recorder::toFrames(300), to);
        QVERIFY2(i == slot ? level > 0.3 : level < 0.1,
                 qPrintable(QString("slot %1 at %2").arg(i + 1).arg(level)));
    }
    for (double f : {backgroundFrequency, breakFrequency}) {
        const double level = heard.steadyLevel(f, to - Recorder::toFrames(300), to);
        QVERIFY2(f == music ? level > 0.3 : level < 0.1,
                 qPrintable(QString("%1 Hz at %2").arg(f).arg(level)));
    }
    QVERIFY(page.refusals.isEmpty());
    QVERIFY2(!r.log().contains("hufklang.remote"), qPrintable(r.log()));
}

void TestRemote::volumeFromThePage() {
    RemoteWindow r;
    RemotePage page(r.port);
    QVERIFY(page.pair(keyControl));
    page.volume("einzeltitel", 0.25);
    QTRY_COMPARE(r.frm().TrackBarPlayer1->value(), 250);
    QTRY_COMPARE(page.state.value("volumen").toObject().value("einzeltitel").toInt(), 250);
    page.volume("musik", 1.5);
    QTRY_VERIFY(!page.refusals.isEmpty());
    QCOMPARE(page.refusals.last(), QString("Lautstärke liegt nicht zwischen 0 und 1"));
    QCOMPARE(r.frm().TrackBarPlayer2->value(), 1000);
}

// What a page is told: the slots, what sounds and its time left, the list with its song and
// the next, both volumes, and a change in the window within a push.
void TestRemote::pageSeesTheShow() {
    RemoteWindow r;
    TfrmMusik& frm = r.frm();
    RemotePage page(r.port);
    QVERIFY(page.pair(keyControl));
    const QJsonArray shown = page.state.value("einzeltitel").toArray();
    QCOMPARE(shown.size(), 4);
    QCOMPARE(shown[2].toObject().value("titel").toString(), QString("Siegerfanfare"));
    QVERIFY(shown[2].toObject().value("datei").toString().endsWith(".mp3"));
    QVERIFY(!shown[2].toObject().value("datei").toString().contains('/'));
    QCOMPARE(page.state.value("rolle").toString(), QString("bedienen"));
    QCOMPARE(page.state.value("seiten").toInt(), 1);
    QCOMPARE(page.state.value("musik").toObject().value("liste").toInt(), -1);

    QElapsedTimer sinceStart;
    frm.btnPlayEinrittClick(&frm);
    sinceStart.start();
    QTRY_VERIFY(page.state.value("einzeltitel").toArray()[1].toObject().value("klingt").toBool());
    QVERIFY2(sinceStart.elapsed() < 500, qPrintable(QString::number(sinceStart.elapsed())));
    const int rest =
        page.state.value("einzeltitel").toArray()[1].toObject().value("restMs").toInt();
    QVERIFY2(rest > 2000 && rest <= 3000, qPrintable(QString::number(rest)));
    // Once a second while it sounds, with the time left counting down.
    const int states = page.states;
    QTRY_VERIFY_WITH_TIMEOUT(page.states > states, 1500);
    QVERIFY(page.state.value("einzeltitel").toArray()[1].toObject().value("restMs").toInt() < rest);

    frm.btnMediaPlayer2StartClick(&frm);
    QTRY_COMPARE(page.state.value("musik").toObject().value("liste").toInt(), 0);
    const QJsonObject music = page.state.value("musik").toObject();
    // The list shows paths; the phone shows the file's name.
    QVERIFY(music.value("titel").toString().endsWith(".mp3"));
    QVERIFY(!music.value("titel").toString().contains('/'));
    QVERIFY(!music.value("naechster").toString().contains('/'));
    QVERIFY(music.value("vonVorn").toBool());
    QVERIFY(music.value("restMs").toInt() > 2000);

    frm.commands->run(Command::StopAll, Trigger::Window);
    QTRY_COMPARE(page.state.value("musik").toObject().value("liste").toInt(), -1);
    QTRY_VERIFY(!page.state.value("einzeltitel").toArray()[1].toObject().value("klingt").toBool());
    QCOMPARE(frm.lblFernbedienung->text(), QString("Fernbedienung: 1 Seite"));
    QVERIFY(frm.lblFernbedienung->isVisible());
}

void TestRemote::viewOnlySeesTheSame() {
    RemoteWindow r;
    RemotePage control(r.port), view(r.port);
    QVERIFY(control.pair(keyControl));
    QVERIFY(view.pair(keyView));
    QCOMPARE(view.state.value("rolle").toString(), QString("ansehen"));
    QTRY_COMPARE(control.state.value("seiten").toInt(), 2);
    control.command("Ehrenrunde");
    QTRY_VERIFY(view.state.value("einzeltitel").toArray()[3].toObject().value("klingt").toBool());
}

// The key never travels in a request: the page reads it from its own address's fragment.
void TestRemote::pageIsServedWithoutItsKey() {
    RemoteWindow r;
    QList<QByteArray> headers;
    const auto [status, body] = get(r.port, "/", {}, &headers);
    QCOMPARE(status, 200);
    QVERIFY(body.contains("Siegerfanfare"));
    QVERIFY(body.contains("<meta name=\"referrer\" content=\"no-referrer\">"));
    QVERIFY(body.contains("location.hash"));
    QVERIFY2(!body.contains("http://") && !body.contains("https://") && !body.contains("src="),
             "the page loads nothing from elsewhere");
    QVERIFY(headers.contains("referrer-policy: no-referrer"));
    QVERIFY(headers.contains("cache-control: no-store"));
    QVERIFY(headers.contains("content-type: text/html; charset=utf-8"));

    QCOMPARE(get(r.port, "/", "evil.example:" + QByteArray::number(r.port)).first, 403);
    QCOMPARE(get(r.port, "/andere").first, 404);
    QTRY_VERIFY(r.log().contains("abgewiesen: fremder Host „evil.example:"));
    QVERIFY(r.log().contains("abgewiesen: unbekannter Pfad /andere"));
}

void TestRemote::listensOnlyWhileOn() {
    const quint16 port = freeTcpPort();
    DeskWindow w("FernbedienungPort=" + QByteArray::number(port) + "\r\n");
    TfrmMusik& frm = *w.frm;
    auto* remote = frm.findChild<RemoteControl*>("remote");
    QVERIFY(!remote->isListening());
    QVERIFY(canListen(port));
    QVERIFY(!frm.lblFernbedienung->isVisible());
    // Off, the settings file holds no keys: nothing was made.
    QVERIFY(!w.folder.read("hufklang.INI").contains("FernbedienungBedienen"));

    Options on = frm.options;
    on.remote = true;
    ensureRemoteKeys(on);
    frm.setOptions(on);
    QVERIFY(remote->isListening());
    QVERIFY(!canListen(port));
    QCOMPARE(frm.lblFernbedienung->text(), QString("Fernbedienung: 0 Seiten"));
    RemotePage page(port);
    QVERIFY(page.pair(on.remoteKeyControl));
    QTRY_COMPARE(frm.lblFernbedienung->text(), QString("Fernbedienung: 1 Seite"));

    Options off = frm.options;
    off.remote = false;
    frm.setOptions(off);
    QVERIFY(!remote->isListening());
    QCOMPARE(page.waitForClose(), 1001);
    QVERIFY(canListen(port));
    QVERIFY(!frm.lblFernbedienung->isVisible());
    RemotePage late(port);
    QVERIFY(!late.open(2000));
}

void TestRemote::portInUseIsTold() {
    const quint16 port = freeTcpPort();
    QTcpServer other;
    QVERIFY(other.listen(QHostAddress::Any, port));
    NoticeWatcher notices;
    RemoteWindow r({}, port);
    const QString text = QString("Port %1 kann nicht geöffnet werden").arg(port);
    QTRY_VERIFY2(notices.all().contains("Fernbedienung: " + text), qPrintable(notices.all()));
    QVERIFY(!r.remote()->isListening());
    QCOMPARE(r.frm().lblFernbedienung->text(), QString("Fernbedienung: gestört"));
    other.close();
    r.frm().setOptions(r.frm().options);
    QVERIFY(r.remote()->isListening());
}

void TestRemote::keysAreMadeOnceAndKept_data() {
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<bool>("kept");

    QTest::newRow("none") << QByteArray() << false;
    QTest::newRow("21 characters") << QByteArray("abcdefghijklmnopqrstu") << false;
    QTest::newRow("22 characters") << QByteArray("abcdefghijklmnopqrstuv") << true;
    QTest::newRow("not base64url") << QByteArray("abcdefghijklmnopqrstuv+/") << false;
}

void TestRemote::keysAreMadeOnceAndKept() {
    QFETCH(QByteArray, stored);
    QFETCH(bool, kept);

    ProgramFolder folder;
    const QByteArray port = QByteArray::number(freeTcpPort());
    folder.write("hufklang.INI", "[Musik]\r\nFernbedienung=1\r\nFernbedienungPort=" + port +
                                     "\r\nFernbedienungBedienen=" + stored + "\r\n");
    QString control, view;
    {
        TfrmMusik frm;
        control = frm.options.remoteKeyControl;
        view = frm.options.remoteKeyView;
    }
    QVERIFY(isUsableKey(control) && isUsableKey(view));
    QVERIFY(control != view);
    QCOMPARE(control == QString::fromLatin1(stored), kept);
    if (!kept) QCOMPARE(control.size(), 32);
    const QByteArray ini = folder.read("hufklang.INI");
    QVERIFY(ini.contains("FernbedienungBedienen=" + control.toLatin1() + "\r\n"));
    QVERIFY(ini.contains("FernbedienungAnsehen=" + view.toLatin1() + "\r\n"));
    // The next start uses them as they stand.
    TfrmMusik again;
    QCOMPARE(again.options.remoteKeyControl, control);
    QCOMPARE(again.options.remoteKeyView, view);
}

void TestRemote::dialogShowsCodesAndPairsAgain() {
    RemoteWindow r;
    TfrmMusik& frm = r.frm();
    RemotePage page(r.port);
    QVERIFY(page.pair(keyControl));
    SettingsDialog dialog(frm);
    auto* address = dialog.findChild<QLineEdit*>("edtAdresseBedienen");
    QVERIFY(address);
    QVERIFY2(address->text().endsWith(QString(":%1/#%2").arg(r.port).arg(keyControl)),
             qPrintable(address->text()));
    QVERIFY(dialog.findChild<QLineEdit*>("edtAdresseAnsehen")->text().endsWith("#" + keyView));
    const QPixmap code = dialog.findChild<QLabel*>("lblCodeBedienen")->pixmap();
    QVERIFY(!code.isNull() && code.width() >= 100);

    dialog.findChild<QPushButton*>("btnNeuKoppeln")->click();
    QCOMPARE(page.waitForClose(), 1008);
    QVERIFY(frm.options.remoteKeyControl != keyControl);
    QVERIFY(frm.options.remoteKeyView != keyView);
    QVERIFY(address->text().endsWith("#" + frm.options.remoteKeyControl));
    QVERIFY(r.w.folder.read("hufklang.INI").contains(frm.options.remoteKeyControl.toLatin1()));
    RemotePage renewed(r.port);
    QVERIFY(renewed.pair(frm.options.remoteKeyControl));

    // OK keeps the new keys; a port out of range is refused.
    dialog.findChild<QLineEdit*>("edtFernbedienungPort")->setText("70000");
    QString message;
    QVERIFY(!dialog.options(&message));
    QVERIFY(message.contains("Fernbedienung, Port"));
}

void TestRemote::proofIsHmacSha256() {
    // RFC 4231, test case 2.
    QCOMPARE(remoteProof("Jefe", "what do ya want for nothing?"),
             QByteArray("5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"));
    const QByteArray one = makeRemoteChallenge(), other = makeRemoteChallenge();
    QCOMPARE(one.size(), 22);
    QVERIFY(one != other);
}

// A thousand connections that say nothing, under a desktop's 1,024 open files: the server
// spends on them no more files than its bounds allow, a slot still starts, and the window
// closes as ever while they wait.
void TestRemote::idleConnectionsPastTheLimit() {
    rlimit before{};
    QCOMPARE(getrlimit(RLIMIT_NOFILE, &before), 0);
    const rlimit desktop{std::min<rlim_t>(1024, before.rlim_max), before.rlim_max};
    QCOMPARE(setrlimit(RLIMIT_NOFILE, &desktop), 0);
    const auto restore = qScopeGuard([&] { setrlimit(RLIMIT_NOFILE, &before); });
    auto r = std::make_unique<RemoteWindow>();
    const int openBefore = openFileCount();
    const pid_t child = idleConnections(r->port, 1000);
    QVERIFY(child > 0);
    const auto reap = qScopeGuard([child] {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
    });
    QTest::qWait(RemoteLimits::headerMs + 500);
    const int held = openFileCount() - openBefore;
    QVERIFY2(held <= RemoteLimits::connections + RemoteLimits::accepted + 2,
             qPrintable(QString("%1 files for idle connections").arg(held)));

    QSignalSpy started(r->frm().MediaPlayer1, &MediaPlayer::playStarted);
    r->frm().commands->run(Command::StartSieger, Trigger::Window);
    QTRY_COMPARE(started.count(), 1);
    QVERIFY(!r->log().contains("zu viele offene Dateien"));
    QElapsedTimer closing;
    closing.start();
    r.reset();
    QVERIFY2(closing.elapsed() < 4000, qPrintable(QString::number(closing.elapsed())));
}

// A hundred idle connections from one address: it keeps a browser's six, the rest are cut
// off, and a phone at another address pairs at once, not after the header time.
void TestRemote::oneAddressCannotTakeEveryThread() {
    RemoteWindow r;
    const pid_t child = idleConnections(r.port, 100, "127.0.0.2");
    QVERIFY(child > 0);
    const auto reap = qScopeGuard([child] {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
    });
    QTest::qWait(300);
    QElapsedTimer pairing;
    pairing.start();
    RemotePage control(r.port);
    QVERIFY(control.pair(keyControl, RemoteLimits::headerMs));
    QVERIFY2(pairing.elapsed() < RemoteLimits::headerMs,
             qPrintable(QString::number(pairing.elapsed())));
    QTRY_VERIFY2(
        r.log().contains(
            "Anfrage von 127.0.0.2 abgewiesen: mehr als 6 Verbindungen von dieser Adresse"),
        qPrintable(r.log()));
}

// With fewer files free than the players, the log and the journal keep in reserve, a request
// is refused; with the limit back, the page is served again.
void TestRemote::refusedBeforeTheReserveIsAtRisk() {
    RemoteWindow r;
    rlimit before{};
    QCOMPARE(getrlimit(RLIMIT_NOFILE, &before), 0);
    const rlimit tight{rlim_t(openFileCount() + RemoteLimits::fileReserve / 2), before.rlim_max};
    QCOMPARE(setrlimit(RLIMIT_NOFILE, &tight), 0);
    {
        const auto restore = qScopeGuard([&] { setrlimit(RLIMIT_NOFILE, &before); });
        QCOMPARE(get(r.port, "/").first, 503);
    }
    QTRY_VERIFY2(r.log().contains("Anfrage von 127.0.0.1 abgewiesen: zu wenige freie Dateien"),
                 qPrintable(r.log()));
    QCOMPARE(get(r.port, "/").first, 200);
}

// The server itself with a WebSocket that reads nothing after its handshake: the messages
// queued for it stay within the budget, the next is refused and the connection is ended.
void TestRemote::pageThatDoesNotReadIsDropped() {
    PageServer server("<html></html>", nullptr);
    QString error;
    QVERIFY2(server.listen(freeTcpPort(), &error), qPrintable(error));
    quint64 id = 0;
    int closedWith = 0;
    connect(&server, &PageServer::socketOpened, this,
            [&](quint64 opened, const QString&, const QString&) { id = opened; });
    connect(&server, &PageServer::socketClosed, this,
            [&](quint64, int code, const QString&) { closedWith = code; });
    const int fd = silentSocket(server.port(), "127.0.0.1", 4096);
    QVERIFY(fd >= 0);
    const auto done = qScopeGuard([fd] { ::close(fd); });
    QTRY_VERIFY(id != 0);
    const QByteArray message(8 * 1024, 'x');
    int taken = 0;
    QElapsedTimer clock;
    clock.start();
    while (server.send(id, message) && clock.elapsed() < 10000) {
        ++taken;
        QTest::qWait(1);
    }
    QVERIFY2(!server.send(id, message), qPrintable(QString("%1 messages taken").arg(taken)));
    // What the system buffers, and the budget on top.
    QVERIFY2(qint64(taken) * message.size() < 16 * 1024 * 1024, qPrintable(QString::number(taken)));
    QTRY_VERIFY_WITH_TIMEOUT(closedWith != 0, 5000);
}

// 20 MB of requests one after another, none of the answers read: one is answered, then the
// connection is closed and the rest is never read.
void TestRemote::pipelinedRequestsUnread() {
    RemoteWindow r;
    const int fd = loopbackSocket(r.port);
    QVERIFY(fd >= 0);
    const auto done = qScopeGuard([fd] { ::close(fd); });
    const QByteArray request =
        "GET / HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(r.port) + "\r\n\r\n";
    const QByteArray burst = request.repeated(1000);
    qint64 sent = 0;
    bool refused = false;
    QElapsedTimer clock;
    clock.start();
    while (!refused && sent < 20 * 1024 * 1024 && clock.elapsed() < 8000) {
        const ssize_t n =
            ::send(fd, burst.constData(), size_t(burst.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0)
            sent += n;
        else if (errno != EAGAIN && errno != EWOULDBLOCK)
            refused = true;
        else
            QTest::qWait(5);
    }
    QVERIFY2(refused, qPrintable(QString("%1 bytes taken").arg(sent)));
    const auto [answer, closed] = answerOf(fd, 500);
    QVERIFY(answer.count("HTTP/1.1 200") <= 1);
}

enum class Header { Endless, Dripped, Nothing, EndlessMessage };
Q_DECLARE_METATYPE(Header)

void TestRemote::endlessHeaders_data() {
    QTest::addColumn<Header>("header");
    QTest::addColumn<QString>("logged");
    const QString incomplete = "Anfrage von 127.0.0.1 abgewiesen: keine vollständige Anfrage";
    QTest::newRow("a header that never ends") << Header::Endless << incomplete;
    QTest::newRow("a line every 50 ms") << Header::Dripped << incomplete;
    QTest::newRow("nothing at all") << Header::Nothing << incomplete;
    // civetweb would keep a frame of up to 2 GB whole before it hands it on.
    QTest::newRow("a WebSocket message that never ends")
        << Header::EndlessMessage << "getrennt: 1009 Nachricht zu groß";
}

// A request's header is dropped past its size or its time, a WebSocket's message past its
// size, and the log says so.
void TestRemote::endlessHeaders() {
    QFETCH(Header, header);
    QFETCH(QString, logged);
    RemoteWindow r;
    const bool message = header == Header::EndlessMessage;
    const int fd = message ? silentSocket(r.port, "127.0.0.1") : loopbackSocket(r.port);
    QVERIFY(fd >= 0);
    const auto done = qScopeGuard([fd] { ::close(fd); });
    // A text frame of 1.5 GB, masked with zeros; or a request with a header begun.
    const QByteArray start =
        message
            ? QByteArray::fromHex("81ff0000000059682f0000000000")
            : "GET / HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(r.port) + "\r\nX-Lang: ";
    if (header != Header::Nothing) ::send(fd, start.constData(), size_t(start.size()), 0);
    const QByteArray more = header == Header::Endless || message ? QByteArray(64 * 1024, 'a')
                                                                 : QByteArray("1\r\nX-N: ");
    qint64 sent = 0;
    bool closed = false;
    QElapsedTimer clock;
    clock.start();
    while (!closed && clock.elapsed() < RemoteLimits::headerMs + 3000 && sent < 64 * 1024 * 1024) {
        if (header != Header::Nothing) {
            const ssize_t n =
                ::send(fd, more.constData(), size_t(more.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n > 0) sent += n;
            if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) closed = true;
        }
        char buffer[4096];
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) closed = true;
        QTest::qWait(header == Header::Endless || message ? 1 : 50);
    }
    QVERIFY2(closed, qPrintable(QString("%1 bytes taken").arg(sent)));
    QVERIFY2(clock.elapsed() < RemoteLimits::headerMs + 1500,
             qPrintable(QString::number(clock.elapsed())));
    QTRY_VERIFY2(r.log().contains(logged), qPrintable(r.log()));
}

enum class Crowd { KeylessFromFour, KeylessFromOne, Viewers };
Q_DECLARE_METATYPE(Crowd)

void TestRemote::placesForPairedPages_data() {
    QTest::addColumn<Crowd>("crowd");
    QTest::addColumn<QString>("logged");
    QTest::newRow("8 keyless sockets from 4 addresses")
        << Crowd::KeylessFromFour << "abgewiesen: zu viele Verbindungen ohne Schlüssel";
    QTest::newRow("5 keyless sockets from one address")
        << Crowd::KeylessFromOne
        << "Anfrage von 127.0.0.2 abgewiesen: schon 4 Verbindungen ohne Schlüssel";
    QTest::newRow("8 view-only pages")
        << Crowd::Viewers << "abgewiesen: Platz für eine Seite zum Bedienen";
}

// Whatever holds the places, a page with the key to control gets in and plays.
void TestRemote::placesForPairedPages() {
    QFETCH(Crowd, crowd);
    QFETCH(QString, logged);
    RemoteWindow r;
    std::vector<int> silent;
    const auto done = qScopeGuard([&] {
        for (int fd : silent)
            ::close(fd);
    });
    std::vector<std::unique_ptr<RemotePage>> viewers;
    switch (crowd) {
    case Crowd::KeylessFromFour:
        for (int i = 0; i < RemoteLimits::waiting; ++i) {
            const QByteArray from = "127.0.0." + QByteArray::number(2 + i % 4);
            silent.push_back(silentSocket(r.port, from.constData()));
            QVERIFY(silent.back() >= 0);
        }
        break;
    case Crowd::KeylessFromOne:
        for (int i = 0; i < RemoteLimits::waitingPerAddress; ++i) {
            silent.push_back(silentSocket(r.port, "127.0.0.2"));
            QVERIFY(silent.back() >= 0);
        }
        QCOMPARE(silentSocket(r.port, "127.0.0.2"), -1);
        break;
    case Crowd::Viewers:
        for (int i = 0; i < RemoteControl::maxPages; ++i) {
            viewers.push_back(std::make_unique<RemotePage>(r.port));
            QVERIFY(viewers.back()->pair(keyView));
        }
        QTRY_COMPARE(r.remote()->pageCount(), RemoteControl::maxPages);
        break;
    }
    RemotePage control(r.port);
    QVERIFY(control.pair(keyControl));
    QCOMPARE(control.state.value("rolle").toString(), QString("bedienen"));
    QSignalSpy started(r.frm().MediaPlayer1, &MediaPlayer::playStarted);
    control.command("Sieger");
    QTRY_COMPARE(started.count(), 1);
    QTRY_VERIFY2(r.log().contains(logged), qPrintable(r.log()));
    if (crowd == Crowd::Viewers) {
        // The viewer that came first gave way; the others stay.
        QCOMPARE(viewers.front()->waitForClose(), 1008);
        QCOMPARE(viewers.front()->closeReason, QString("Platz für eine Seite zum Bedienen"));
        QVERIFY(viewers.back()->isOpen());
        QCOMPARE(r.remote()->pageCount(), RemoteControl::maxPages);
    }
}

MUSIK_TEST_MAIN(TestRemote)
#include "tst_remote.moc"
