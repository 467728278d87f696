// The phone remote: the page served on the network, each WebSocket judged (Host, Origin, the
// proof of its key, role, size, rate, age) and its requests carried out by the command layer; every
// page receives the view of the show at each change and once a second. Given the command layer, the
// view and the options, never the window. Nothing listens while the remote is off.
#pragma once

#include "net/droplog.h"
#include "net/viewpush.h"
#include "remote/remotemessages.h"
#include "vocabulary/options.h"

#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QObject>

#include <deque>
#include <memory>
#include <vector>

Q_DECLARE_LOGGING_CATEGORY(lcRemote) // hufklang.remote: pages, refusals

class Commands;
class ShowView;
class PageServer;

class RemoteControl : public QObject {
    Q_OBJECT
public:
    // Paired pages; when all are taken, a page to control takes the place of the oldest that
    // only views. Those waiting to prove a key never take a paired page's place.
    static constexpr int maxPages = 8;
    static constexpr int helloWithinMs = 5000;
    // A command whose page last heard from the program longer ago than this is refused: the
    // moment it was meant for has passed. The page learns it with its challenge and sends no
    // tap on older news.
    static constexpr int staleMs = 2000;
    // A page says it is there every few seconds; one silent for longer is gone (a phone that
    // left the network) and gives up its place.
    static constexpr int silentMs = 15000;
    // A page that sends this many messages the program cannot read is closed.
    static constexpr int maxBadMessages = 20;

    RemoteControl(Commands& commands, ShowView& view, QObject* parent);
    ~RemoteControl() override;

    // Listens as `options` say: not at all while the remote is off; otherwise on
    // FernbedienungPort, for the keys of the options. Pages paired with a key that changed
    // are closed. A port that cannot be opened is told in a notice and the log.
    void apply(const Options& options);
    bool isListening() const;
    quint16 port() const;
    // Pages that said a right key and are connected.
    int pageCount() const;

signals:
    void pagesChanged(int count);

private:
    struct Page;
    void opened(quint64 id, const QString& peer, const QString& refusal);
    void closed(quint64 id, int code, const QString& reason);
    Page* find(quint64 id) const;
    void judge(Page& page, const RemoteParse& parse);
    void greet(Page& page, const RemoteRequest& hello);
    void carryOut(Page& page, const RemoteRequest& request);
    void refuse(Page& page, const QString& why);
    void closePage(Page& page, const QString& why, bool refused = true);
    void removeClosed();
    void pushAll();
    void push(Page& page, const QByteArray& message);
    void pushState(Page& page);
    void look();
    void tellCount();

    Commands& commands;
    ShowView& view;
    PageServer* server;
    std::vector<std::unique_ptr<Page>> pages;
    QString keyControl;
    QString keyView;
    int appliedPort = 0;
    bool on = false;
    // After a change, and on the heartbeat while any page is connected.
    ViewPush viewPush;
    QElapsedTimer clock;
    int toldCount = 0;
    DropLog log{lcRemote, DropLog::remote};
};
