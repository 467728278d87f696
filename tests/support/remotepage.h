// A page of the phone remote as the remote's suites and benchmarks see one: a WebSocket client
// on loopback that answers the program's challenge with the proof of a key, keeps the program's
// messages and sends requests with the number of the last message it received.
#pragma once

#include <QElapsedTimer>
#include <QJsonObject>
#include <QStringList>
#include <QtWebSockets/QWebSocket>

// A TCP port on every address that nothing holds at the moment.
quint16 freeTcpPort();

class RemotePage : public QObject {
    Q_OBJECT
public:
    // Asks for ws://127.0.0.1:port/ws with Origin http://127.0.0.1:port, or the `origin` given
    // ("-" for none); `host` is sent as a second Host header when given (the last one counts).
    explicit RemotePage(quint16 port, const QByteArray& origin = {}, const QByteArray& host = {});

    // Connects; true once the handshake is done.
    bool open(int timeoutMs = 5000);
    // Proves `key` (an empty one: sends no proof) and waits for the first view; false when
    // none came (the page was refused).
    bool pair(const QString& key, int timeoutMs = 5000);
    void sendText(const QString& text) { socket.sendTextMessage(text); }
    void send(const QJsonObject& message);
    // A command by its name ("Sieger"), with the number of the last message received, or
    // `seen` where given.
    void command(const QString& name, qint64 seen = -1);
    void volume(const QString& player, double value, qint64 seen = -1);

    // Waits until the page is closed; its close code, 0 when it stayed open.
    int waitForClose(int timeoutMs = 3000);
    bool isOpen() const { return socket.state() == QAbstractSocket::ConnectedState; }

    QJsonObject state;      // the last view
    qint64 lastNumber = -1; // of the last message of any kind
    int states = 0;
    QStringList refusals; // "grund" of every "abgelehnt"
    QByteArray challenge; // "zufall" of the program's "frage"
    int closeCode = 0;
    QString closeReason;
    // Milliseconds on `clock` at which the views arrived.
    QList<qint64> stateArrivals;
    QElapsedTimer clock;
    std::function<void(const QJsonObject&)> onState;

private:
    QWebSocket socket;
    QNetworkRequest request;
    bool connected = false;
};
