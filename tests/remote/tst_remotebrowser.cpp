// The remote's page in a real browser: Debian's headless chromium as a phone 360 CSS pixels
// wide with touch, opened from the address with the key. A tap on "Siegerfanfare" is heard at
// the monitor, a slot started in the window shows on the page, and when the program ends the
// page says "Getrennt" and takes up the new program by itself.
#include "../desk/deskwindow.h"

#include "platform/log.h"
#include "remote/remotekeys.h"
#include "support/chromium.h"
#include "support/recorder.h"
#include "support/remotepage.h"

#include <QFile>
#include <QJsonArray>

namespace {
const QString keyControl = "Bedienen-0123456789abcdefghijklm";
} // namespace

class TestRemoteBrowser : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void phoneTapsHearsAndFollows();

private:
    Recorder rec;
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

MUSIK_TEST_MAIN(TestRemoteBrowser)
#include "tst_remotebrowser.moc"
