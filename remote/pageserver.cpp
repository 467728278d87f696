// civetweb's handlers for the page and the WebSockets, the bounds on connections, and each
// WebSocket's writing thread.
#include "remote/pageserver.h"

#include "net/senderaddress.h"
#include "platform/filelimit.h"
#include "remote/remotelimits.h"
#include "remote/socketwatch.h"

#include <QElapsedTimer>
#include <QHostAddress>

#include <civetweb.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

namespace {
// Only the page's own inline script and style; it may talk to the server it came from.
const char* const securityPolicy =
    "default-src 'none'; script-src 'unsafe-inline'; style-src 'unsafe-inline'; "
    "connect-src 'self'; img-src data:; base-uri 'none'; form-action 'none'; "
    "frame-ancestors 'none'";

// Every value of a header the request carries; a request may repeat one.
QList<QByteArray> valuesOf(const mg_request_info* request, const char* name) {
    QList<QByteArray> values;
    for (int i = 0; i < request->num_headers; ++i)
        if (qstricmp(request->http_headers[i].name, name) == 0)
            values << QByteArray(request->http_headers[i].value);
    return values;
}

QString peerText(const mg_request_info* request) {
    return senderText(QHostAddress(QString::fromLatin1(request->remote_addr)),
                      quint16(request->remote_port));
}

QByteArray closePayload(int code, const QString& reason) {
    QByteArray payload;
    payload.append(char(code >> 8)).append(char(code & 0xff));
    return payload + reason.toUtf8().left(120);
}

// A close frame's code and reason.
std::pair<int, QString> closeOf(const char* data, size_t size) {
    if (size < 2) return {1005, {}};
    return {(uchar(data[0]) << 8) | uchar(data[1]),
            QString::fromUtf8(data + 2, qsizetype(size - 2))};
}
} // namespace

// One WebSocket: its connection, the messages queued for it and the thread that writes them.
struct Link {
    quint64 id = 0;
    mg_connection* connection = nullptr;
    QString peer;
    QByteArray address;
    QString refusal;
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::pair<int, QByteArray>> queue; // opcode, payload
    qsizetype queued = 0;
    bool dropped = false; // nothing more is heard from it, nothing but its close frame goes
    bool closeSent = false;
    bool ended = false; // civetweb closes it: the writer stops
    // The system's socket, cut off by the watch when the page sends too much unheard or
    // does not answer its close; bytes received that the page's messages account for.
    int socket = -1;
    qint64 heard = 0;
    std::chrono::steady_clock::time_point droppedAt;
    bool cut = false;
    bool trusted = false;
    int closeCode = 1006;
    QString closeReason;
    std::thread writer;

    void write() {
        std::unique_lock lock(mutex);
        for (;;) {
            wake.wait(lock, [this] { return ended || !queue.empty(); });
            // As the connection ends, only a close frame still waiting goes out.
            if (ended)
                while (!queue.empty() &&
                       queue.front().first != MG_WEBSOCKET_OPCODE_CONNECTION_CLOSE)
                    queue.pop_front();
            if (queue.empty()) return;
            auto [opcode, payload] = std::move(queue.front());
            queue.pop_front();
            queued -= payload.size();
            lock.unlock();
            // civetweb gives up a write the page does not take within the header time.
            const int written =
                mg_websocket_write(connection, opcode, payload.constData(), size_t(payload.size()));
            lock.lock();
            if (opcode == MG_WEBSOCKET_OPCODE_CONNECTION_CLOSE) closeSent = true;
            if (written <= 0) {
                if (!dropped) droppedAt = std::chrono::steady_clock::now();
                dropped = closeSent = true;
                queue.clear();
                queued = 0;
            }
        }
    }
};

// What civetweb keeps for us with each connection.
struct Visit {
    bool asked = false; // a whole request came
    Link* link = nullptr;
};

struct PageServer::Impl {
    PageServer* owner = nullptr;
    mg_context* context = nullptr;
    std::mutex mutex;
    std::map<quint64, std::shared_ptr<Link>> links;
    quint64 nextId = 1;

    // Hands `work` to the owner's thread; dropped when the owner is gone by then.
    template <typename F> void post(F work) {
        QMetaObject::invokeMethod(owner, std::move(work), Qt::QueuedConnection);
    }
    void refuse(const QString& from, const QString& why) {
        post([o = owner, why, from] { emit o->refused(why, from); });
    }
    void refuse(const mg_request_info* request, const QString& why) {
        refuse(request && request->remote_addr[0] ? QString::fromLatin1(request->remote_addr)
                                                  : QString::fromUtf8("unbekannt"),
               why);
    }
    // Every watchMs: a WebSocket that sent too much no message accounts for, or that left its
    // close unanswered, is cut off; civetweb then ends it as a connection that broke.
    std::thread watcher;
    std::mutex watchMutex;
    std::condition_variable watchWake;
    bool stopping = false;
    void watch() {
        std::unique_lock watchLock(watchMutex);
        while (!watchWake.wait_for(watchLock, std::chrono::milliseconds(RemoteLimits::watchMs),
                                   [this] { return stopping; })) {
            limitAddresses();
            const auto now = std::chrono::steady_clock::now();
            std::lock_guard lock(mutex);
            for (const auto& [id, link] : links) {
                std::lock_guard linkLock(link->mutex);
                if (link->ended || link->cut || link->socket < 0) continue;
                const qint64 received = bytesReceived(link->socket);
                if (received - link->heard > RemoteLimits::unheardBytes) {
                    link->closeCode = 1009;
                    link->closeReason = QString::fromUtf8("Nachricht zu groß");
                } else if (!link->dropped ||
                           now - link->droppedAt <
                               std::chrono::milliseconds(RemoteLimits::closeAnswerMs)) {
                    continue;
                }
                link->dropped = link->cut = true;
                cutOff(link->socket);
            }
        }
    }

    // Connections on civetweb's threads; the sockets are looked at only while more of them
    // than one address may keep are no paired page.
    std::atomic<int> connections{0};
    // Sockets already cut off, until civetweb has closed them.
    std::vector<std::pair<int, int>> cutSockets; // socket, peer port
    int port = 0;

    // An address with more connections than perAddress that are no paired page loses the
    // newest beyond: one address cannot take the threads every phone needs. The sockets are
    // listed before `mutex` is taken, which the window's thread takes to send.
    void limitAddresses() {
        {
            std::lock_guard lock(mutex);
            const auto pages = std::count_if(links.begin(), links.end(),
                                             [](const auto& l) { return l.second->trusted; });
            if (connections - pages <= RemoteLimits::perAddress) return;
        }
        const std::vector<PeerSocket> sockets = socketsOn(port);
        std::lock_guard lock(mutex);
        std::erase_if(cutSockets, [&](const auto& cut) {
            return std::none_of(sockets.begin(), sockets.end(), [&](const PeerSocket& s) {
                return s.socket == cut.first && s.port == cut.second;
            });
        });
        std::map<QByteArray, std::vector<const PeerSocket*>> byAddress;
        for (const PeerSocket& s : sockets) {
            const bool paired = std::any_of(links.begin(), links.end(), [&](const auto& l) {
                return l.second->trusted && l.second->socket == s.socket;
            });
            const bool cut = std::any_of(cutSockets.begin(), cutSockets.end(), [&](const auto& c) {
                return c.first == s.socket && c.second == s.port;
            });
            if (!paired && !cut) byAddress[s.address].push_back(&s);
        }
        for (auto& [address, open] : byAddress) {
            if (int(open.size()) <= RemoteLimits::perAddress) continue;
            // The most recent connections have the highest ports on most systems; a guess
            // that only decides which of one address's own connections go.
            std::sort(open.begin(), open.end(),
                      [](const PeerSocket* a, const PeerSocket* b) { return a->port < b->port; });
            // Told before the cut: each connection cut off then logs its own end, and the
            // log's limit must not swallow the reason behind them.
            refuse(QString::fromLatin1(address),
                   QString::fromUtf8("mehr als %1 Verbindungen von dieser Adresse (%2)")
                       .arg(RemoteLimits::perAddress)
                       .arg(open.size()));
            for (std::size_t i = RemoteLimits::perAddress; i < open.size(); ++i) {
                cutOff(*open[i], port);
                cutSockets.emplace_back(open[i]->socket, open[i]->port);
            }
        }
    }

    bool closesPending() {
        std::lock_guard lock(mutex);
        for (const auto& [id, link] : links) {
            std::lock_guard linkLock(link->mutex);
            if (link->dropped && !link->closeSent) return true;
        }
        return false;
    }
    std::shared_ptr<Link> find(quint64 id) {
        std::lock_guard lock(mutex);
        const auto it = links.find(id);
        return it == links.end() ? nullptr : it->second;
    }
    static Impl* of(const mg_connection* connection) {
        return static_cast<Impl*>(mg_get_user_data(mg_get_context(connection)));
    }
    static Visit* visitOf(const mg_connection* connection) {
        return static_cast<Visit*>(mg_get_user_connection_data(connection));
    }
    static Link* linkOf(const mg_connection* connection) {
        Visit* visit = visitOf(connection);
        return visit ? visit->link : nullptr;
    }

    static int connectionBegins(const mg_connection* connection, void** data) {
        *data = new Visit;
        ++of(connection)->connections;
        return 0;
    }
    // A connection that ends without a whole request sent too long a header or took too long.
    static void connectionEnds(const mg_connection* connection) {
        Visit* visit = visitOf(connection);
        if (!visit) return;
        // A WebSocket whose handshake failed had no close of its own.
        if (visit->link) socketGone(connection, of(connection));
        if (!visit->asked)
            of(connection)
                ->refuse(
                    mg_get_request_info(connection),
                    QString::fromUtf8("keine vollständige Anfrage (Kopf über %1 Bytes oder nicht "
                                      "binnen %2 s)")
                        .arg(RemoteLimits::headerBytes)
                        .arg(RemoteLimits::headerMs / 1000));
        mg_set_user_connection_data(connection, nullptr);
        delete visit;
        --of(connection)->connections;
    }

    // Host and Origin of a WebSocket's request: empty when ours, else why not.
    QString judge(const mg_request_info* request) const {
        const QList<QByteArray> hosts = valuesOf(request, "Host");
        for (const QByteArray& host : hosts)
            if (!owner->isOurHost(host))
                return QString::fromUtf8("fremder Host „%1“")
                    .arg(QString::fromLatin1(host.left(80)));
        if (hosts.size() != 1)
            return QString::fromUtf8("fremder Host „%1“")
                .arg(QString::fromLatin1(hosts.join(", ").left(80)));
        const QByteArray origin = valuesOf(request, "Origin").value(0);
        if (!isOurOrigin(origin, hosts.front()))
            return QString::fromUtf8("fremde Herkunft (Origin „%1“)")
                .arg(QString::fromLatin1(origin.left(80)));
        return {};
    }

    // Every request, before its handler: none is taken while the files kept in reserve are
    // at risk.
    static int beginRequest(mg_connection* connection) {
        if (Visit* visit = visitOf(connection)) visit->asked = true;
        const int limit = fileLimit(), open = openFileCount();
        if (limit < 0 || open < 0 || limit - open >= RemoteLimits::fileReserve) return 0;
        of(connection)
            ->refuse(mg_get_request_info(connection),
                     QString::fromUtf8("zu wenige freie Dateien (%1 von %2 offen)")
                         .arg(open)
                         .arg(limit));
        mg_send_http_error(connection, 503, "%s", "");
        return 503;
    }

    static int servePage(mg_connection* connection, void* data) {
        auto* self = static_cast<Impl*>(data);
        const mg_request_info* request = mg_get_request_info(connection);
        const QByteArray path(request->local_uri ? request->local_uri : "");
        auto refuse = [&](int status, const QString& why) {
            self->refuse(request, why);
            mg_send_http_error(connection, status, "%s", "");
            return status;
        };
        if (path == "/ws") return refuse(400, QString::fromUtf8("/ws ohne WebSocket"));
        if (qstrcmp(request->request_method, "GET") != 0)
            return refuse(405, QString::fromUtf8("Methode nicht erlaubt"));
        if (path != "/")
            return refuse(
                404,
                QString::fromUtf8("unbekannter Pfad %1").arg(QString::fromUtf8(path.left(60))));
        const QList<QByteArray> hosts = valuesOf(request, "Host");
        if (hosts.size() != 1 || !self->owner->isOurHost(hosts.front()))
            return refuse(403, QString::fromUtf8("fremder Host „%1“")
                                   .arg(QString::fromLatin1(hosts.join(", ").left(80))));
        const QByteArray& page = self->owner->page;
        mg_response_header_start(connection, 200);
        mg_response_header_add(connection, "Content-Type", "text/html; charset=utf-8", -1);
        mg_response_header_add(connection, "Cache-Control", "no-store", -1);
        mg_response_header_add(connection, "Referrer-Policy", "no-referrer", -1);
        mg_response_header_add(connection, "X-Content-Type-Options", "nosniff", -1);
        mg_response_header_add(connection, "Content-Security-Policy", securityPolicy, -1);
        mg_response_header_add(connection, "Content-Length",
                               QByteArray::number(page.size()).constData(), -1);
        mg_response_header_send(connection);
        mg_write(connection, page.constData(), size_t(page.size()));
        return 200;
    }

    // Before the handshake: a WebSocket beyond those an address may have waiting is closed.
    static int socketAsked(const mg_connection* connection, void* data) {
        auto* self = static_cast<Impl*>(data);
        const mg_request_info* request = mg_get_request_info(connection);
        auto link = std::make_shared<Link>();
        link->connection = const_cast<mg_connection*>(connection);
        link->peer = peerText(request);
        link->address = request->remote_addr;
        link->refusal = self->judge(request);
        link->socket =
            connectionSocket(request->server_port, request->remote_addr, request->remote_port);
        if (link->socket >= 0) link->heard = bytesReceived(link->socket);
        {
            std::lock_guard lock(self->mutex);
            int waiting = 0;
            for (const auto& [id, other] : self->links)
                if (other->address == link->address && !other->trusted) ++waiting;
            if (waiting >= RemoteLimits::waitingPerAddress) {
                self->refuse(request, QString::fromUtf8("schon %1 Verbindungen ohne Schlüssel "
                                                        "von dieser Adresse")
                                          .arg(waiting));
                return 1;
            }
            link->id = self->nextId++;
            self->links[link->id] = link;
        }
        visitOf(connection)->link = link.get();
        return 0;
    }

    static void socketReady(mg_connection* connection, void* data) {
        auto* self = static_cast<Impl*>(data);
        Link* link = linkOf(connection);
        link->writer = std::thread([link] { link->write(); });
        self->post([o = self->owner, id = link->id, peer = link->peer, why = link->refusal] {
            emit o->socketOpened(id, peer, why);
        });
    }

    static int socketData(mg_connection* connection, int bits, char* data, size_t size,
                          void* user) {
        auto* self = static_cast<Impl*>(user);
        Link* link = linkOf(connection);
        const int opcode = bits & 0x0f;
        if (opcode == MG_WEBSOCKET_OPCODE_CONNECTION_CLOSE) {
            std::lock_guard lock(link->mutex);
            link->heard += qint64(size) + 14;
            std::tie(link->closeCode, link->closeReason) = closeOf(data, size);
            return 0;
        }
        if (opcode == MG_WEBSOCKET_OPCODE_PING || opcode == MG_WEBSOCKET_OPCODE_PONG) {
            std::lock_guard lock(link->mutex);
            link->heard += qint64(size) + 14;
            return 1;
        }
        {
            std::lock_guard lock(link->mutex);
            // A dropped page's messages go unheard until its close frame is out; then any
            // message of it ends the connection.
            if (link->dropped) return link->closeSent ? 0 : 1;
            link->heard += qint64(size) + 14;
            if (size > size_t(RemoteLimits::frameBytes)) {
                link->dropped = true;
                link->droppedAt = std::chrono::steady_clock::now();
                link->closeCode = 1009;
                link->closeReason = QString::fromUtf8("Nachricht zu groß");
                link->queue.clear();
                link->queue.emplace_back(MG_WEBSOCKET_OPCODE_CONNECTION_CLOSE,
                                         closePayload(1009, link->closeReason));
                link->wake.notify_one();
                return 1;
            }
        }
        RemoteParse parse;
        const QByteArray text(data, qsizetype(size));
        if (opcode != MG_WEBSOCKET_OPCODE_TEXT || !(bits & 0x80))
            parse.refusal = opcode == MG_WEBSOCKET_OPCODE_BINARY
                                ? QString::fromUtf8("binäre Nachricht")
                                : QString::fromUtf8("geteilte Nachricht");
        else
            parse = parseRemoteMessage(text);
        self->post([o = self->owner, id = link->id, parse, text, opcode] {
            if (opcode == MG_WEBSOCKET_OPCODE_TEXT) emit o->received(text);
            emit o->messageArrived(id, parse);
        });
        return 1;
    }

    static void socketGone(const mg_connection* connection, void* data) {
        auto* self = static_cast<Impl*>(data);
        Link* link = linkOf(connection);
        if (!link) return;
        {
            std::lock_guard lock(link->mutex);
            link->ended = true;
            link->wake.notify_one();
        }
        if (link->writer.joinable()) link->writer.join();
        std::shared_ptr<Link> kept;
        {
            std::lock_guard lock(self->mutex);
            kept = std::move(self->links[link->id]);
            self->links.erase(link->id);
        }
        self->post([o = self->owner, id = link->id, code = link->closeCode,
                    reason = link->closeReason] { emit o->socketClosed(id, code, reason); });
        visitOf(connection)->link = nullptr;
    }

    static int logMessage(const mg_connection*, const char*) {
        // civetweb's own lines (a request that timed out, a header too large) would come by
        // the thousand in a flood; what a person needs is told by the refusals.
        return 1;
    }
};

PageServer::PageServer(QByteArray pageBytes, QObject* parent)
    : QObject(parent), page(std::move(pageBytes)) {
    static const unsigned features = mg_init_library(0);
    (void)features;
}

PageServer::~PageServer() {
    close();
}

bool PageServer::listen(quint16 port, QString* error) {
    close();
    auto impl = std::make_unique<Impl>();
    impl->owner = this;
    const QByteArray ports = QByteArray::number(port);
    const QByteArray threads = QByteArray::number(RemoteLimits::connections);
    const QByteArray accepted = QByteArray::number(RemoteLimits::accepted);
    const QByteArray backlog = QByteArray::number(RemoteLimits::backlog);
    const QByteArray headerMs = QByteArray::number(RemoteLimits::headerMs);
    const QByteArray headerBytes = QByteArray::number(RemoteLimits::headerBytes);
    const QByteArray quietMs = QByteArray::number(RemoteLimits::quietMs);
    const char* options[] = {"listening_ports",
                             ports.constData(),
                             "num_threads",
                             threads.constData(),
                             "connection_queue",
                             accepted.constData(),
                             "listen_backlog",
                             backlog.constData(),
                             "request_timeout_ms",
                             headerMs.constData(),
                             "max_request_size",
                             headerBytes.constData(),
                             "websocket_timeout_ms",
                             quietMs.constData(),
                             "enable_websocket_ping_pong",
                             "yes",
                             "enable_keep_alive",
                             "no",
                             "enable_directory_listing",
                             "no",
                             nullptr};
    mg_callbacks callbacks{};
    callbacks.begin_request = &Impl::beginRequest;
    callbacks.log_message = &Impl::logMessage;
    callbacks.init_connection = &Impl::connectionBegins;
    callbacks.connection_close = &Impl::connectionEnds;
    mg_init_data init{};
    init.callbacks = &callbacks;
    init.user_data = impl.get();
    init.configuration_options = options;
    listening = port;
    char reason[256] = {};
    mg_error_data failure{};
    failure.text = reason;
    failure.text_buffer_size = sizeof reason;
    impl->context = mg_start2(&init, &failure);
    if (!impl->context) {
        listening = 0;
        // civetweb says "Failed to setup server ports" for a port in use or not allowed.
        const QString said = QString::fromLocal8Bit(reason).trimmed();
        *error = said.isEmpty() || said.contains("ports")
                     ? QString::fromUtf8("belegt oder nicht erlaubt")
                     : said;
        return false;
    }
    impl->port = listening;
    impl->watcher = std::thread([i = impl.get()] { i->watch(); });
    mg_set_request_handler(impl->context, "/", &Impl::servePage, impl.get());
    mg_set_websocket_handler(impl->context, "/ws", &Impl::socketAsked, &Impl::socketReady,
                             &Impl::socketData, &Impl::socketGone, impl.get());
    mg_server_port bound[4] = {};
    const int count = mg_get_server_ports(impl->context, 4, bound);
    listening = count > 0 ? quint16(bound[0].port) : port;
    this->impl = std::move(impl);
    return true;
}

void PageServer::close() {
    if (!impl) return;
    // The close frames of pages just closed go out first, for at most a fifth of a second;
    // every connection goes with the server, and their close reaches nothing still here.
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 200 && impl->closesPending())
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    if (impl->context) mg_stop(impl->context);
    {
        std::lock_guard lock(impl->watchMutex);
        impl->stopping = true;
    }
    impl->watchWake.notify_one();
    if (impl->watcher.joinable()) impl->watcher.join();
    impl.reset();
    listening = 0;
}

bool PageServer::isListening() const {
    return impl != nullptr;
}

bool PageServer::send(quint64 id, const QByteArray& message) {
    const std::shared_ptr<Link> link = impl ? impl->find(id) : nullptr;
    if (!link) return false;
    std::lock_guard lock(link->mutex);
    if (link->dropped) return false;
    if (link->queued + message.size() > RemoteLimits::unreadBytes) {
        link->dropped = true;
        link->droppedAt = std::chrono::steady_clock::now();
        link->queue.clear();
        link->queued = 0;
        link->queue.emplace_back(MG_WEBSOCKET_OPCODE_CONNECTION_CLOSE,
                                 closePayload(1008, QString::fromUtf8("liest nicht mehr")));
        link->wake.notify_one();
        return false;
    }
    link->queue.emplace_back(MG_WEBSOCKET_OPCODE_TEXT, message);
    link->queued += message.size();
    link->wake.notify_one();
    return true;
}

void PageServer::drop(quint64 id, int code, const QString& reason) {
    const std::shared_ptr<Link> link = impl ? impl->find(id) : nullptr;
    if (!link) return;
    std::lock_guard lock(link->mutex);
    if (link->dropped) return;
    link->dropped = true;
    link->droppedAt = std::chrono::steady_clock::now();
    link->queue.clear();
    link->queued = 0;
    link->queue.emplace_back(MG_WEBSOCKET_OPCODE_CONNECTION_CLOSE, closePayload(code, reason));
    link->wake.notify_one();
}

void PageServer::trust(quint64 id) {
    if (!impl) return;
    std::lock_guard lock(impl->mutex);
    if (const auto it = impl->links.find(id); it != impl->links.end()) it->second->trusted = true;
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
