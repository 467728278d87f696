// Every datagram that reached one of our sockets, judged and handed on: the sender's right,
// the size and form (liblo's parser), the time it waited. It needs no socket, so the fuzz
// target feeds it as the sockets do.
#pragma once

#include "osc/oscmessages.h"
#include "osc/ratelimit.h"
#include "osc/senders.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QLoggingCategory>

#include <functional>

Q_DECLARE_LOGGING_CATEGORY(lcOsc) // hufklang.osc: requests, drops, subscribers

// Drop lines for the log, so that a flood of bad datagrams cannot push everything else out of
// it: the first few of each minute one by one, the rest counted.
class DropLog {
public:
    static constexpr int linesPerMinute = 20;
    ~DropLog();
    void tell(const QString& line);

private:
    QElapsedTimer minute;
    int lines = 0;
    int counted = 0;
    void tellCounted();
};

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
    DropLog log;
};

// "127.0.0.1:9000", "[::1]:9000"
QString senderText(const QHostAddress& address, quint16 port);
