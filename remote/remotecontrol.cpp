// The pages, their checks and limits, and the view sent to them.
#include "remote/remotecontrol.h"

#include "commands/showview.h"
#include "net/portnotice.h"
#include "net/ratelimit.h"
#include "remote/pageserver.h"
#include "remote/remotekeys.h"
#include "remote/remotelimits.h"

#include <QFile>
#include <QTimer>

#include <algorithm>

Q_LOGGING_CATEGORY(lcRemote, "hufklang.remote")

namespace {
QByteArray pageBytes() {
    QFile file(QStringLiteral(":/remote/page.html"));
    if (!file.open(QIODevice::ReadOnly)) qFatal("the remote's page is not built into the program");
    return file.readAll();
}

// Compares in a time that does not tell how much of a guess was right.
bool sameBytes(const QByteArray& a, const QByteArray& b) {
    unsigned diff = unsigned(a.size() ^ b.size());
    for (qsizetype i = 0; i < b.size(); ++i)
        diff |= unsigned(uchar(b[i]) ^ uchar(i < a.size() ? a[i] : 0));
    return diff == 0;
}

// Whether `proof` answers `challenge` under `key`.
bool proves(const QByteArray& proof, const QByteArray& challenge, const QString& key) {
    return isUsableKey(key) && sameBytes(proof, remoteProof(key, challenge));
}
} // namespace

struct RemoteControl::Page {
    quint64 id = 0;
    QString peer;
    QByteArray challenge;
    bool greeted = false;
    bool closing = false;
    RemoteRole role = RemoteRole::View;
    QString key;
    qint64 connectedMs = 0;
    qint64 lastHeardMs = 0;
    qint64 nextNumber = 0;
    // Numbers and times of the messages sent within the last staleMs (and the last one).
    std::deque<std::pair<qint64, qint64>> sent;
    TokenBucket commands{CommandRate::burst, CommandRate::perSecond};
    int bad = 0;
};

RemoteControl::RemoteControl(Commands& c, ShowView& v, QObject* parent)
    : QObject(parent), commands(c), view(v), server(new PageServer(pageBytes(), this)),
      viewPush([this] { return pageCount() > 0; }, [this] { pushAll(); }, [this] { look(); },
               this) {
    setObjectName("remote");
    clock.start();
    connect(server, &PageServer::socketOpened, this, &RemoteControl::opened);
    connect(server, &PageServer::socketClosed, this, &RemoteControl::closed);
    connect(server, &PageServer::messageArrived, this, [this](quint64 id, const RemoteParse& p) {
        if (Page* page = find(id)) judge(*page, p);
    });
    connect(server, &PageServer::refused, this, [this](const QString& why, const QString& from) {
        log.tell(QString::fromUtf8("Fernbedienung: Anfrage von %1 abgewiesen: %2").arg(from, why));
    });
    pushOnChange(viewPush, view, commands);
}

RemoteControl::~RemoteControl() {
    // The server's last news of its sockets finds no pages to tell.
    server->disconnect(this);
    pages.clear();
}

bool RemoteControl::isListening() const {
    return server->isListening();
}

quint16 RemoteControl::port() const {
    return server->port();
}

int RemoteControl::pageCount() const {
    return int(std::count_if(pages.begin(), pages.end(),
                             [](const auto& p) { return p->greeted && !p->closing; }));
}

void RemoteControl::apply(const Options& options) {
    const bool keysChanged =
        options.remoteKeyControl != keyControl || options.remoteKeyView != keyView;
    keyControl = options.remoteKeyControl;
    keyView = options.remoteKeyView;
    if (keysChanged)
        for (const auto& page : pages)
            if (page->greeted &&
                page->key != (page->role == RemoteRole::Control ? keyControl : keyView))
                closePage(*page, QString::fromUtf8("neu gekoppelt, der Schlüssel gilt nicht mehr"));

    // The same settings again retry a port that could not be opened before.
    if (options.remote == on && options.remotePort == appliedPort && isListening() == on) {
        tellCount();
        return;
    }
    on = options.remote;
    appliedPort = options.remotePort;
    for (const auto& page : pages)
        closePage(*page, QString::fromUtf8("Fernbedienung ausgeschaltet"), false);
    removeClosed();
    server->close();
    tellCount();
    if (!on) return;
    QString error;
    if (!server->listen(quint16(appliedPort), &error)) {
        tellPortNotOpened(lcRemote, "Fernbedienung", appliedPort, error,
                          QString::fromUtf8("Die Fernbedienung ist nicht erreichbar."), this);
        return;
    }
    qCInfo(lcRemote).noquote() << "Fernbedienung empfängt auf Port" << appliedPort;
}

void RemoteControl::opened(quint64 id, const QString& peer, const QString& refusal) {
    auto owned = std::make_unique<Page>();
    Page& page = *owned;
    page.id = id;
    page.peer = peer;
    page.connectedMs = page.lastHeardMs = clock.elapsed();
    pages.push_back(std::move(owned));
    viewPush.beating(true);
    if (!refusal.isEmpty()) {
        closePage(page, refusal);
        return;
    }
    // When too many wait for their key, the one that waited longest gives way: a page that
    // comes now proves its key at once.
    std::vector<Page*> waiting;
    for (const auto& p : pages)
        if (!p->greeted && !p->closing) waiting.push_back(p.get());
    if (int(waiting.size()) > RemoteLimits::waiting)
        closePage(*waiting.front(), QString::fromUtf8("zu viele Verbindungen ohne Schlüssel"));
    page.challenge = makeRemoteChallenge();
    const qint64 number = page.nextNumber;
    push(page, remoteChallengeMessage(number, page.challenge, staleMs));
}

void RemoteControl::closed(quint64 id, int code, const QString& reason) {
    Page* page = find(id);
    if (!page) return;
    if (!page->closing) {
        if (code != 1000 && code != 1001)
            log.tell(QString::fromUtf8("Fernbedienung: Seite %1 getrennt: %2 %3")
                         .arg(page->peer)
                         .arg(code)
                         .arg(reason));
        else
            qCInfo(lcRemote).noquote() << "Fernbedienung: Seite" << page->peer << "getrennt";
        page->closing = true;
    }
    removeClosed();
    tellCount();
}

RemoteControl::Page* RemoteControl::find(quint64 id) const {
    for (const auto& page : pages)
        if (page->id == id) return page.get();
    return nullptr;
}

void RemoteControl::judge(Page& page, const RemoteParse& parse) {
    if (page.closing) return;
    page.lastHeardMs = clock.elapsed();
    if (!parse.request) {
        ++page.bad;
        if (!page.greeted)
            closePage(page, parse.refusal);
        else if (page.bad >= maxBadMessages)
            closePage(page, QString::fromUtf8("zu viele ungültige Nachrichten (zuletzt: %1)")
                                .arg(parse.refusal));
        else
            refuse(page, parse.refusal);
        return;
    }
    const RemoteRequest& request = *parse.request;
    if (!page.greeted) {
        if (request.kind == RemoteRequest::Kind::Hello)
            greet(page, request);
        else
            closePage(page, QString::fromUtf8("ohne Schlüssel"));
        return;
    }
    switch (request.kind) {
    case RemoteRequest::Kind::Hello:
    case RemoteRequest::Kind::Alive:
        break;
    case RemoteRequest::Kind::Command:
    case RemoteRequest::Kind::Volume:
        carryOut(page, request);
        break;
    }
}

void RemoteControl::greet(Page& page, const RemoteRequest& hello) {
    RemoteRole role;
    QString key;
    if (proves(hello.proof, page.challenge, keyControl)) {
        role = RemoteRole::Control;
        key = keyControl;
    } else if (proves(hello.proof, page.challenge, keyView)) {
        role = RemoteRole::View;
        key = keyView;
    } else {
        closePage(page, hello.proof.isEmpty() ? QString::fromUtf8("ohne Schlüssel")
                                              : QString::fromUtf8("falscher Schlüssel"));
        return;
    }
    if (pageCount() >= maxPages) {
        // A place is always kept for "Bedienen": the oldest page that only views gives way.
        const auto viewer = std::find_if(pages.begin(), pages.end(), [](const auto& p) {
            return p->greeted && !p->closing && p->role == RemoteRole::View;
        });
        if (role != RemoteRole::Control || viewer == pages.end()) {
            closePage(page, QString::fromUtf8("schon %1 Seiten verbunden").arg(maxPages));
            return;
        }
        closePage(**viewer, QString::fromUtf8("Platz für eine Seite zum Bedienen"));
    }
    page.greeted = true;
    page.role = role;
    page.key = key;
    server->trust(page.id);
    qCInfo(lcRemote).noquote() << "Fernbedienung: Seite" << page.peer << "verbunden,"
                               << (role == RemoteRole::Control ? "Bedienen" : "Nur ansehen");
    pushState(page);
    tellCount();
    // The others show the new number of pages.
    viewPush.schedule();
}

void RemoteControl::carryOut(Page& page, const RemoteRequest& request) {
    const qint64 now = clock.elapsed();
    if (!page.commands.take()) {
        refuse(page, CommandRate::refusal());
        return;
    }
    if (page.role != RemoteRole::Control) {
        refuse(page, QString::fromUtf8("diese Seite darf nur ansehen"));
        return;
    }
    const auto seen = std::find_if(page.sent.begin(), page.sent.end(),
                                   [&](const auto& s) { return s.first == request.seen; });
    if (seen == page.sent.end() || now - seen->second > staleMs) {
        refuse(page, request.seen >= page.nextNumber
                         ? QString::fromUtf8("Stand %1 wurde nie gesendet").arg(request.seen)
                         : QString::fromUtf8("zu spät: die Seite hatte seit mehr als %1 s "
                                             "nichts vom Programm gehört")
                               .arg(staleMs / 1000));
        return;
    }
    if (request.kind == RemoteRequest::Kind::Command)
        commands.run(request.command, Trigger::Remote);
    else
        commands.setVolume(request.player, request.fraction, Trigger::Remote);
}

void RemoteControl::refuse(Page& page, const QString& why) {
    log.tell(
        QString::fromUtf8("Fernbedienung: Nachricht von %1 verworfen: %2").arg(page.peer, why));
    const qint64 number = page.nextNumber;
    push(page, remoteRefusalMessage(number, why));
}

void RemoteControl::closePage(Page& page, const QString& why, bool refused) {
    if (page.closing) return;
    page.closing = true;
    if (refused)
        log.tell(QString::fromUtf8("Fernbedienung: Seite %1 abgewiesen: %2").arg(page.peer, why));
    else
        qCInfo(lcRemote).noquote() << "Fernbedienung: Seite" << page.peer << "geschlossen:" << why;
    // Policy Violation (1008) for a refusal, with the reason for the page.
    server->drop(page.id, refused ? 1008 : 1001, why);
    QTimer::singleShot(0, this, &RemoteControl::removeClosed);
    tellCount();
}

void RemoteControl::removeClosed() {
    // The server keeps a closed page's connection until its close frame is out.
    std::erase_if(pages, [](const std::unique_ptr<Page>& p) { return p->closing; });
    if (pages.empty()) viewPush.beating(false);
}

void RemoteControl::pushAll() {
    viewPush.pushed();
    for (const auto& page : pages)
        if (page->greeted && !page->closing) pushState(*page);
}

void RemoteControl::pushState(Page& page) {
    push(page, remoteStateMessage(view.current(), page.nextNumber, page.role, pageCount()));
}

void RemoteControl::push(Page& page, const QByteArray& message) {
    const qint64 now = clock.elapsed();
    page.sent.emplace_back(page.nextNumber++, now);
    while (page.sent.size() > 1 && now - page.sent.front().second > staleMs)
        page.sent.pop_front();
    if (!server->send(page.id, message)) {
        page.closing = true;
        log.tell(QString::fromUtf8("Fernbedienung: Seite %1 abgewiesen: liest nicht mehr")
                     .arg(page.peer));
        QTimer::singleShot(0, this, &RemoteControl::removeClosed);
        tellCount();
    }
}

void RemoteControl::look() {
    const qint64 now = clock.elapsed();
    for (const auto& page : pages) {
        if (page->closing) continue;
        if (!page->greeted && now - page->connectedMs > helloWithinMs)
            closePage(
                *page,
                QString::fromUtf8("kein Schlüssel innerhalb von %1 s").arg(helloWithinMs / 1000));
        else if (now - page->lastHeardMs > silentMs)
            closePage(*page, QString::fromUtf8("seit %1 s nichts gehört").arg(silentMs / 1000));
    }
    removeClosed();
    pushAll();
}

void RemoteControl::tellCount() {
    const int count = pageCount();
    if (count == toldCount) return;
    toldCount = count;
    emit pagesChanged(count);
}
