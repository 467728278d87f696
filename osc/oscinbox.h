// Every datagram that reached one of our sockets, judged and handed on: the sender's right,
// the size and form (liblo's parser), the time it waited. It needs no socket, so the fuzz
// target feeds it as the sockets do.
#pragma once

#include "net/droplog.h"
#include "net/ratelimit.h"
#include "net/senderaddress.h"
#include "osc/oscmessages.h"
#include "osc/senders.h"

#include <QHostAddress>
#include <QLoggingCategory>

#include <functional>

Q_DECLARE_LOGGING_CATEGORY(lcOsc) // hufklang.osc: requests, drops, subscribers

class OscInbox {
public:
    struct Handlers {
        std::function<void(Command)> run;
        std::function<void(VolumeOf, double)> setVolume;
        std::function<void(const QHostAddress&, quint16)> subscribe;
    };
    // A request that waited longer than this (the window busy, the queue long) is refused:
    // a fanfare a second late is worse than none.
    static constexpr int maxWaitMs = 1000;
    // abonnieren from one sender address: a surface sends it when it starts and every few
    // minutes, so more is someone filling the places or aiming the view at someone else.
    static constexpr int subscribeBurst = 4;
    static constexpr double subscribesPerSecond = 2;

    explicit OscInbox(Handlers handlers);

    // Loopback senders always, the `allowed` ones too while `network` is on.
    void setSenders(bool network, const AllowedSenders& allowed);
    // `waitedMs`: since the datagram reached the socket.
    void take(const QByteArray& datagram, const QHostAddress& sender, quint16 port,
              qint64 waitedMs);
    // A datagram dropped before it was judged (the queue full, a read that failed).
    void drop(const QString& why, const QHostAddress& sender, quint16 port);

private:
    Handlers handlers;
    bool network = false;
    AllowedSenders allowed;
    PerSender subscribes{subscribeBurst, subscribesPerSecond};
    // Commands per sender address; volumes pass, as a fader sends dozens a second and its last
    // position must arrive.
    PerSender commands{CommandRate::burst, CommandRate::perSecond};
    DropLog log{lcOsc, DropLog::osc};
};
