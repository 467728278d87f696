// Qt's HTTP server (a technical preview in Qt 6.4) behind one small class: it serves the page
// at "/" to requests whose Host names this computer by address, and hands over the WebSockets
// that ask for "/ws". Everything else is answered with an error status and logged.
#pragma once

#include <QHostAddress>
#include <QObject>
#include <QWebSocket>

#include <memory>

class QAbstractHttpServer;

class PageServer : public QObject {
    Q_OBJECT
public:
    PageServer(QByteArray page, QObject* parent);
    ~PageServer() override;

    // Listens on every address at `port`; false with the system's reason when it cannot.
    bool listen(quint16 port, QString* error);
    void close();
    bool isListening() const;
    quint16 port() const { return listening; }

    // The next WebSocket whose handshake is done; its Host and Origin are not yet checked.
    std::unique_ptr<QWebSocket> nextSocket();

    // A Host header fit for this server: an IP address or "localhost", with our port. Names
    // are refused, so that a page of a foreign site cannot reach us through its own name.
    bool isOurHost(const QByteArray& host) const;
    // The name part of a Host header, without port and brackets; empty when it is none.
    static QString hostName(const QByteArray& host);
    // The Origin of a page that this server served: "http://" and the Host it asked.
    static bool isOurOrigin(const QByteArray& origin, const QByteArray& host);

signals:
    void socketArrived();
    // A request refused before any WebSocket, for the log.
    void refused(const QString& why, const QHostAddress& from);

private:
    class Server;
    QByteArray page;
    Server* server = nullptr;
    quint16 listening = 0;
};
