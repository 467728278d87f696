// The remote's page in a real browser: Debian's headless chromium as a phone 360 CSS pixels
// wide with touch, opened from the address with the key. A tap on "Siegerfanfare" is heard at
// the monitor, a slot started in the window shows on the page, no message of the page carries
// its key, and when the program ends the page says "Getrennt" and takes up the new program by
// itself. The page's own SHA-256 and HMAC give the standard's values.
#include "../desk/deskwindow.h"

#include "platform/log.h"
#include "remote/pageserver.h"
#include "remote/remotekeys.h"
#include "support/chromium.h"
#include "support/recorder.h"
#include "support/remotepage.h"

#include <QFile>
#include <QJsonArray>
#include <QMessageAuthenticationCode>

namespace {
const QString keyControl = "Bedienen-0123456789abcdefghijklm";
} // namespace

class TestRemoteBrowser : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void phoneTapsHearsAndFollows();
    void pageHashesAsTheStandardSays_data();
    void pageHashesAsTheStandardSays();

private:
    Recorder rec;
    // The vectors' browser and window, made for the first row.
    std::unique_ptr<DeskWindow> hashing;
    std::unique_ptr<HeadlessChromium> hasher;
};

void TestRemoteBrowser::initTestCase() {
    QVERIFY2(rec.start(), "parec records nothing");
}

void TestRemoteBrowser::phoneTapsHearsAndFollows() {
    const quint16 port = freeTcpPort();
    auto w = std::make_unique<DeskWindow>(
        "Volumen1=1000\r\nVolumen2=1000\r\nFernbedienung=1\r\nFernbedienungPort=" +
        QByteArray::number(port) + "\r\nFernbedienungBedienen=" + keyControl.toLatin1() + "\r\n");
    startLogFile(w->folder.path());
    // Every message the page sends, as the program reads it.
    QByteArrayList sent;
    QObject::connect(w->frm->findChild<PageServer*>(), &PageServer::received,
                     [&sent](const QByteArray& message) { sent << message; });

    HeadlessChromium phone;
    QString error;
    QVERIFY2(phone.start(&error), qPrintable(error));
    phone.navigate(pageAddress("127.0.0.1", port, keyControl));
    QVERIFY2(
        phone.waitFor("document.getElementById('verbindung').textContent === 'Verbunden'", 15000),
        qPrintable(phone.evaluate("document.body.innerText").toString()));
    QCOMPARE(phone.evaluate("window.innerWidth").toInt(), 360);
    QCOMPARE(phone.evaluate("document.documentElement.scrollWidth <= 360").toBool(), true);
    QCOMPARE(phone.evaluate("document.getElementById('rolle').textContent").toString(),
             QString("Bedienen"));
    // Every button a thumb can hit, upright and turned, and nothing wider than the screen.
    const QString thumbSized =
        "[...document.querySelectorAll('button')].every(b => { const r = "
        "b.getBoundingClientRect(); return r.width >= 44 && r.height >= 44; }) && "
        "document.documentElement.scrollWidth <= window.innerWidth";
    QVERIFY(phone.evaluate(thumbSized).toBool());
    for (const auto& [width, height] : {std::pair{740, 360}, std::pair{360, 740}}) {
        phone.call(
            "Emulation.setDeviceMetricsOverride",
            {{"width", width}, {"height", height}, {"deviceScaleFactor", 2}, {"mobile", true}});
        QVERIFY(phone.waitFor(QString("window.innerWidth === %1").arg(width)));
        QVERIFY2(phone.evaluate(thumbSized).toBool(), qPrintable(QString::number(width)));
    }
    QVERIFY(phone.evaluate("document.getElementById('slot2').textContent")
                .toString()
                .contains("Siegerfanfare"));

    // A tap on news older than the program takes goes nowhere, and the page says why; the news
    // is made fresh again within the same turn, before the page looks at its age itself.
    QCOMPARE(phone
                 .evaluate("(() => { const had = lastHeard; "
                           "lastHeard = performance.now() - staleMs - 100; $('slot0').click(); "
                           "lastHeard = had; return $('hinweis').textContent; })()")
                 .toString(),
             QString("Nicht gesendet: seit über 2 s nichts vom Programm gehört"));

    // The tap, heard at the monitor.
    const int64_t before = rec.now();
    QVERIFY(phone.tap("slot2"));
    QTRY_VERIFY_WITH_TIMEOUT(w->frm->MediaPlayer1->DeviceID() != 0, 3000);
    QTest::qWait(600);
    const int64_t after = rec.now();
    QTRY_VERIFY(rec.frames() > after);
    const Recording heard = rec.recording();
    const int64_t onset = heard.toneOnset(slotFrequency(2), before, 0.2);
    QVERIFY2(onset >= 0, "the Siegerfanfare was not heard");
    // The Siegerfanfare's tone and no other slot's; a loaded machine may drop some of it.
    const int64_t until = onset + Recorder::toFrames(400);
    for (int i = 0; i < 4; ++i) {
        const double level = heard.steadyLevel(slotFrequency(i), onset, until);
        QVERIFY2(i == 2 ? level > 0.15 : level < 0.1,
                 qPrintable(QString("slot %1 at %2").arg(i + 1).arg(level)));
    }
    QVERIFY(phone.waitFor("document.getElementById('slot2').classList.contains('klingt')"));

    // A slot started in the window (a double-click on its file name) shows on the page.
    w->frm->edtEinrittDblClick(w->frm->edtEinritt);
    // The key never travels: the page said only a proof of it.
    QVERIFY(!sent.isEmpty());
    QVERIFY2(sent.front().contains("\"beweis\":\""), sent.front().constData());
    for (const QByteArray& message : sent)
        QVERIFY2(!message.contains(keyControl.toLatin1()), message.constData());
    QVERIFY(phone.waitFor("document.getElementById('slot1').classList.contains('klingt') && "
                          "!document.getElementById('slot2').classList.contains('klingt')",
                          2000));
    QVERIFY(phone.evaluate("document.querySelector('#slot1 .rest').textContent")
                .toString()
                .startsWith("0:0"));
    w->frm->btnMediaPlayer2StartClick(w->frm.get());
    QVERIFY(phone.waitFor("document.querySelector('#musik .liste').textContent === "
                          "'Hintergrund Musik' && document.getElementById('hintergrund')"
                          ".classList.contains('spielt')",
                          2000));
    QVERIFY(phone.evaluate("document.querySelector('#musik .naechster').textContent")
                .toString()
                .startsWith("Als Nächstes: "));
    const QByteArray shot = phone.screenshot();
    QVERIFY(shot.startsWith("\x89PNG"));
    // `make screenshots`-like runs keep it for the README.
    if (const QByteArray to = qgetenv("MUSIK_REMOTE_SCREENSHOT"); !to.isEmpty()) {
        QFile file(QString::fromLocal8Bit(to));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(shot);
    }

    // The program ends: "Getrennt" at once, every button disabled.
    QElapsedTimer sinceEnd;
    w->frm.reset();
    sinceEnd.start();
    QVERIFY(phone.waitFor("document.body.classList.contains('getrennt')", 2000));
    QVERIFY2(sinceEnd.elapsed() < 1000, qPrintable(QString::number(sinceEnd.elapsed())));
    QCOMPARE(phone.evaluate("document.getElementById('verbindung').textContent").toString(),
             QString("Getrennt"));
    QVERIFY(
        phone.evaluate("[...document.querySelectorAll('button')].every(b => b.disabled)").toBool());
    // A tap now is neither kept nor sent later.
    QVERIFY(phone.tap("slot0"));

    // A new program on the same folder: the page finds it by itself.
    w->frm = std::make_unique<TfrmMusik>();
    w->frm->show();
    QVERIFY(
        phone.waitFor("document.getElementById('verbindung').textContent === 'Verbunden'", 5000));
    QVERIFY(phone.evaluate("!document.body.classList.contains('getrennt')").toBool());
    QTest::qWait(500);
    QCOMPARE(w->frm->MediaPlayer1->DeviceID(), 0u);
    QVERIFY(phone.tap("slot3"));
    QTRY_VERIFY_WITH_TIMEOUT(w->frm->MediaPlayer1->DeviceID() != 0, 3000);
    QCOMPARE(w->frm->MediaPlayer1->SourceCaption, QString("Ehrenrunde"));
}

void TestRemoteBrowser::pageHashesAsTheStandardSays_data() {
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QByteArray>("expected");

    const QByteArray key = "Schlüssel-0123456789abcdefghij";
    const QByteArray challenge = "zufall-ÄÖÜ-9f8e7d6c5b4a";
    // clang-format off
    QTest::newRow("SHA-256 of nothing") << "hex(sha256([]))"
        << QByteArray("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    QTest::newRow("SHA-256 of abc") << "hex(sha256(utf8('abc')))"
        << QByteArray("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    QTest::newRow("SHA-256 of 448 bits, padded into a second block")
        << "hex(sha256(utf8('abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq')))"
        << QByteArray("248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
    QTest::newRow("SHA-256 of a million a") << "hex(sha256(utf8('a'.repeat(1000000))))"
        << QByteArray("cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
    QTest::newRow("HMAC, RFC 4231 case 2") << "hmacSha256Hex('Jefe', 'what do ya want for nothing?')"
        << QByteArray("5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
    QTest::newRow("HMAC with a key longer than a block, RFC 4231 case 6")
        << "hex(hmacSha256(new Array(131).fill(0xaa), utf8('Test Using Larger Than Block-Size Key - Hash Key First')))"
        << QByteArray("60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54");
    // clang-format on
    QTest::newRow("HMAC of UTF-8 texts, as the program computes it")
        << QString("hmacSha256Hex('%1', '%2')")
               .arg(QString::fromUtf8(key), QString::fromUtf8(challenge))
        << QMessageAuthenticationCode::hash(challenge, key, QCryptographicHash::Sha256).toHex();
}

void TestRemoteBrowser::pageHashesAsTheStandardSays() {
    QFETCH(QString, expression);
    QFETCH(QByteArray, expected);
    if (!hasher) {
        const quint16 port = freeTcpPort();
        hashing = std::make_unique<DeskWindow>(
            "Fernbedienung=1\r\nFernbedienungPort=" + QByteArray::number(port) + "\r\n");
        hasher = std::make_unique<HeadlessChromium>();
        QString error;
        QVERIFY2(hasher->start(&error), qPrintable(error));
        hasher->navigate(pageAddress("127.0.0.1", port, "x"));
        QVERIFY(hasher->waitFor("typeof hmacSha256Hex === 'function'", 15000));
    }
    QCOMPARE(hasher->evaluate(expression).toString().toLatin1(), expected);
}

MUSIK_TEST_MAIN(TestRemoteBrowser)
#include "tst_remotebrowser.moc"
