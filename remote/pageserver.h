// The server of the phone remote, civetweb behind one small class: it serves the page at "/"
// to requests whose Host names this computer by address, and carries the WebSockets at "/ws".
// Requests are read and WebSocket messages parsed on civetweb's own threads, within the bounds
// of remotelimits.h; what they bring reaches this object's thread as queued calls, and what
// is sent to a page is written by a thread of that page's, so the window never waits for a
// network. Everything refused is answered with an error status and told for the log.
#pragma once

#include "remote/remotemessages.h"

#include <QObject>

#include <atomic>
#include <memory>

class PageServer : public QObject {
    Q_OBJECT
public:
    PageServer(QByteArray page, QObject* parent);
    ~PageServer() override;

    // Listens on every IPv4 address at `port`; false with the reason when it cannot.
    bool listen(quint16 port, QString* error);
    void close();
    bool isListening() const;
    quint16 port() const { return listening.load(); }

    // Queues `message` for the WebSocket `id`; false when it is gone or has left so much
    // unread that it is dropped now.
    bool send(quint64 id, const QByteArray& message);
    // Closes the WebSocket `id` with `code` and `reason` (at most 123 bytes go); nothing it
    // sends afterwards is heard.
    void drop(quint64 id, int code, const QString& reason);
    // The WebSocket `id` proved a key: it counts no more among those waiting for one.
    void trust(quint64 id);

    // A Host header fit for this server: an IP address or "localhost", with our port. Names
    // are refused, so that a page of a foreign site cannot reach us through its own name.
    bool isOurHost(const QByteArray& host) const;
    // The Origin of a page that this server served: "http://" and the Host it asked.
    static bool isOurOrigin(const QByteArray& origin, const QByteArray& host);

signals:
    // A WebSocket whose handshake is done; `refusal` says why its Host or Origin is not ours,
    // empty when they are.
    void socketOpened(quint64 id, const QString& peer, const QString& refusal);
    // A message of the WebSocket `id`, parsed; or why it could not be read.
    void messageArrived(quint64 id, const RemoteParse& parse);
    // The WebSocket `id` is gone: `code` 1000 or 1001 when its page went as pages go,
    // another when it broke off.
    void socketClosed(quint64 id, int code, const QString& reason);
    // A request or connection refused before any WebSocket, for the log.
    void refused(const QString& why, const QString& from);
    // Every text message a page sent, as the program received it (for the tests).
    void received(const QByteArray& message);

private:
    struct Impl;
    QByteArray page;
    std::unique_ptr<Impl> impl;
    // Read by civetweb's threads as they judge a Host.
    std::atomic<quint16> listening{0};
};
