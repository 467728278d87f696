// The client's messages.
#include "support/remotepage.h"

#include <QJsonDocument>
#include <QMessageAuthenticationCode>
#include <QTcpServer>
#include <QTest>

quint16 freeTcpPort() {
    QTcpServer probe;
    probe.listen(QHostAddress::Any, 0);
    return probe.serverPort();
}

RemotePage::RemotePage(quint16 port, const QByteArray& origin, const QByteArray& host)
    : socket(origin == "-"      ? QString()
             : origin.isEmpty() ? QString("http://127.0.0.1:%1").arg(port)
                                : QString::fromLatin1(origin)) {
    clock.start();
    request.setUrl(QUrl(QString("ws://127.0.0.1:%1/ws").arg(port)));
    if (!host.isEmpty()) request.setRawHeader("Host", host);
    connect(&socket, &QWebSocket::textMessageReceived, this, [this](const QString& text) {
        const QJsonObject m = QJsonDocument::fromJson(text.toUtf8()).object();
        lastNumber = m.value("nr").toInteger(-1);
        if (m.value("typ") == "frage") {
            challenge = m.value("zufall").toString().toLatin1();
        } else if (m.value("typ") == "stand") {
            state = m;
            ++states;
            stateArrivals << clock.elapsed();
            if (onState) onState(m);
        } else if (m.value("typ") == "abgelehnt") {
            refusals << m.value("grund").toString();
        }
    });
    connect(&socket, &QWebSocket::connected, this, [this] { connected = true; });
    connect(&socket, &QWebSocket::disconnected, this, [this] {
        closeCode = int(socket.closeCode());
        closeReason = socket.closeReason();
    });
}

bool RemotePage::open(int timeoutMs) {
    socket.open(request);
    // A page refused right after the handshake was open all the same.
    (void)QTest::qWaitFor([this] { return connected || closeCode != 0; }, timeoutMs);
    return connected;
}

bool RemotePage::pair(const QString& key, int timeoutMs) {
    if (!isOpen() && !open(timeoutMs)) return false;
    const int before = states;
    if (!QTest::qWaitFor([this] { return !challenge.isEmpty() || !isOpen(); }, timeoutMs) ||
        challenge.isEmpty())
        return false;
    // The proof computed here on its own, as the page does, not by the program's function.
    const QByteArray proof = key.isEmpty()
                                 ? QByteArray()
                                 : QMessageAuthenticationCode::hash(challenge, key.toLatin1(),
                                                                    QCryptographicHash::Sha256)
                                       .toHex();
    send({{"typ", "hallo"}, {"beweis", QString::fromLatin1(proof)}});
    (void)QTest::qWaitFor([&] { return states > before || !isOpen(); }, timeoutMs);
    return states > before;
}

void RemotePage::send(const QJsonObject& message) {
    socket.sendTextMessage(
        QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)));
}

void RemotePage::command(const QString& name, qint64 seen) {
    send({{"typ", "befehl"}, {"befehl", name}, {"stand", seen < 0 ? lastNumber : seen}});
}

void RemotePage::volume(const QString& player, double value, qint64 seen) {
    send({{"typ", "lautstaerke"},
          {"player", player},
          {"wert", value},
          {"stand", seen < 0 ? lastNumber : seen}});
}

int RemotePage::waitForClose(int timeoutMs) {
    (void)QTest::qWaitFor([this] { return socket.state() == QAbstractSocket::UnconnectedState; },
                          timeoutMs);
    return closeCode;
}
