// A control surface on loopback as the OSC suites and benchmarks see one: it sends requests
// made with liblo from an address of its choice and keeps what the program sends back.
#pragma once

#include <QElapsedTimer>
#include <QHostAddress>
#include <QMap>
#include <QUdpSocket>
#include <QVariantList>

// An OSC message made with liblo: int gives i, float f, double d, bool T or F, QString s.
QByteArray oscMessage(const QByteArray& path, const QVariantList& arguments = {});
// The same message wrapped in a bundle that is due at once.
QByteArray oscBundle(const QByteArray& path, const QVariantList& arguments = {});
// A UDP port on 127.0.0.1 and ::1 that nothing holds at the moment.
quint16 freeUdpPort();

class OscSurface : public QObject {
    Q_OBJECT
public:
    // Sends from `from` (any address of 127.0.0.0/8 or ::1) on a port of its own.
    explicit OscSurface(const QHostAddress& from = QHostAddress(QHostAddress::LocalHost));

    quint16 port() const { return socket.localPort(); }
    // To the program on `to`:`port`; to 127.0.0.1 or ::1 after the sender's kind.
    void send(quint16 port, const QByteArray& datagram);
    void send(quint16 port, const QByteArray& path, const QVariantList& arguments) {
        send(port, oscMessage(path, arguments));
    }

    // What came back: for each address the last value, as "i 1", "s 0:23", "f 0.25".
    QMap<QByteArray, QString> last;
    int received = 0;
    qint64 receivedBytes = 0;
    // Milliseconds on `clock` at which `path` first received `value` ("i 1"); -1 if never.
    qint64 firstArrival(const QByteArray& path, const QString& value) const {
        return firstAt.value(path + ' ' + value.toUtf8(), -1);
    }
    QElapsedTimer clock;
    void forget() {
        last.clear();
        firstAt.clear();
        received = 0;
        receivedBytes = 0;
    }

private:
    void read();
    QMap<QByteArray, qint64> firstAt;
    QUdpSocket socket;
    QHostAddress target;
};
