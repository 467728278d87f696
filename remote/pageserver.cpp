// The page, the upgrade to WebSocket and the answers to everything else.
#include "remote/pageserver.h"

#include <QAbstractHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QTcpServer>
#include <QTcpSocket>

namespace {
using Status = QHttpServerResponder::StatusCode;

// Only the page's own inline script and style; it may talk to the server it came from.
const QByteArray securityPolicy =
    "default-src 'none'; script-src 'unsafe-inline'; style-src 'unsafe-inline'; "
    "connect-src 'self'; img-src data:; base-uri 'none'; form-action 'none'; "
    "frame-ancestors 'none'";

// Every value of a header the request carries; Qt's request keeps duplicates.
QList<QByteArray> valuesOf(const QHttpServerRequest& request, const QByteArray& name) {
    QList<QByteArray> values;
    for (const auto& [key, value] : request.headers())
        if (key.compare(name, Qt::CaseInsensitive) == 0) values << value;
    return values;
}
} // namespace

class PageServer::Server : public QAbstractHttpServer {
public:
    explicit Server(PageServer& owner) : QAbstractHttpServer(&owner), owner(owner) {}

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override {
        const QString path = request.url().path();
        const QList<QByteArray> hosts = valuesOf(request, "Host");
        auto refuse = [&](Status status, const QString& why) {
            emit owner.refused(why, request.remoteAddress());
            makeResponder(request, socket).write(status);
        };
        if (path == QLatin1String("/ws")) {
            if (valuesOf(request, "Upgrade").value(0).compare("websocket", Qt::CaseInsensitive) !=
                0) {
                refuse(Status::BadRequest, QString::fromUtf8("/ws ohne WebSocket"));
                return true;
            }
            // Writing nothing lets Qt finish the handshake; the socket's Host, Origin and key
            // are judged right after it.
            return true;
        }
        if (request.method() != QHttpServerRequest::Method::Get) {
            refuse(Status::MethodNotAllowed, QString::fromUtf8("Methode nicht erlaubt"));
            return true;
        }
        if (path != QLatin1String("/")) {
            refuse(Status::NotFound, QString::fromUtf8("unbekannter Pfad %1").arg(path.left(60)));
            return true;
        }
        if (hosts.size() != 1 || !owner.isOurHost(hosts.front())) {
            refuse(Status::Forbidden, QString::fromUtf8("fremder Host „%1“")
                                          .arg(QString::fromLatin1(hosts.join(", ").left(80))));
            return true;
        }
        makeResponder(request, socket)
            .write(owner.page,
                   {{"Content-Type", "text/html; charset=utf-8"},
                    {"Cache-Control", "no-store"},
                    {"Referrer-Policy", "no-referrer"},
                    {"X-Content-Type-Options", "nosniff"},
                    {"Content-Security-Policy", securityPolicy}},
                   Status::Ok);
        return true;
    }

    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override {
        makeResponder(request, socket).write(Status::NotFound);
    }

private:
    PageServer& owner;
};

PageServer::PageServer(QByteArray pageBytes, QObject* parent)
    : QObject(parent), page(std::move(pageBytes)) {}

PageServer::~PageServer() {
    close();
}

bool PageServer::listen(quint16 port, QString* error) {
    close();
    auto* tcp = new QTcpServer;
    if (!tcp->listen(QHostAddress::Any, port)) {
        *error = tcp->errorString();
        delete tcp;
        return false;
    }
    server = new Server(*this);
    server->bind(tcp);
    listening = tcp->serverPort();
    connect(server, &QAbstractHttpServer::newWebSocketConnection, this, &PageServer::socketArrived);
    return true;
}

void PageServer::close() {
    // The listening socket and every connection still in HTTP go with it.
    delete server;
    server = nullptr;
    listening = 0;
}

bool PageServer::isListening() const {
    return server != nullptr;
}

std::unique_ptr<QWebSocket> PageServer::nextSocket() {
    if (!server || !server->hasPendingWebSocketConnections()) return nullptr;
    return server->nextPendingWebSocketConnection();
}

namespace {
// The name and port of a Host header ("192.168.1.20:8765", "[::1]:8765", or without the port,
// which then is 80); false when it is none.
bool splitHost(const QByteArray& host, QByteArray* name, uint* port) {
    QByteArray rest;
    if (host.startsWith('[')) {
        const qsizetype close = host.indexOf(']');
        if (close < 0) return false;
        *name = host.mid(1, close - 1);
        rest = host.mid(close + 1);
    } else {
        const qsizetype colon = host.indexOf(':');
        *name = colon < 0 ? host : host.left(colon);
        rest = colon < 0 ? QByteArray() : host.mid(colon);
        if (name->contains(':') || rest.count(':') > 1) return false;
    }
    *port = 80;
    if (rest.isEmpty()) return !name->isEmpty();
    bool ok = false;
    *port = rest.startsWith(':') ? rest.mid(1).toUInt(&ok) : 0;
    return ok && !name->isEmpty();
}
} // namespace

QString PageServer::hostName(const QByteArray& host) {
    QByteArray name;
    uint port = 0;
    return splitHost(host, &name, &port) ? QString::fromLatin1(name) : QString();
}

bool PageServer::isOurHost(const QByteArray& host) const {
    QByteArray name;
    uint port = 0;
    if (!splitHost(host, &name, &port) || port != listening) return false;
    if (name.compare("localhost", Qt::CaseInsensitive) == 0) return true;
    return !QHostAddress(QString::fromLatin1(name)).isNull();
}

bool PageServer::isOurOrigin(const QByteArray& origin, const QByteArray& host) {
    return origin.compare("http://" + host, Qt::CaseInsensitive) == 0;
}
