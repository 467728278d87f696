// OSC for control surfaces (Bitfocus Companion, TouchOSC): UDP on sockets of ours, on
// loopback unless the options allow the network, each datagram judged by the inbox and its
// request carried out by the command layer; subscribers receive the view of the show. Given
// the command layer, the view and the options, never the window.
#pragma once

#include "osc/oscinbox.h"
#include "vocabulary/options.h"

#include <QElapsedTimer>
#include <QObject>

#include <deque>
#include <vector>

class Commands;
class ShowView;
class OscFeedback;
class QUdpSocket;

class OscControl : public QObject {
    Q_OBJECT
public:
    // Work on datagrams per turn of the event loop; the rest waits for the next turn, so that a
    // flood never holds up the window.
    static constexpr qint64 turnBudgetNs = 2'000'000;
    static constexpr int maxReadsPerTurn = 512;
    static constexpr int maxQueued = 4096;
    // The kernel's buffer in front of our socket: a burst of a thousand datagrams within a
    // few milliseconds overruns the usual size (net.core.rmem_max caps it unless privileged).
    static constexpr int receiveBufferBytes = 4 << 20;

    OscControl(Commands& commands, ShowView& view, QObject* parent);
    ~OscControl() override;

    // Listens as `options` say: not at all while OSC is off; otherwise on OSCPort, on
    // loopback or, with OSCNetz, on every address for this computer and the senders of
    // OSCErlaubt, the others dropped by the system where it can. A port that cannot be opened
    // is told in a notice and the log.
    void apply(const Options& options);
    bool isListening() const { return !sockets.empty(); }
    int subscriberCount() const;

private:
    struct Arrival {
        QByteArray datagram;
        QHostAddress sender;
        quint16 port;
        qint64 arrivedMs; // on `clock`
    };
    struct Listening {
        bool on = false;
        int port = 0;
        bool network = false;
        QString allowed;
        bool operator==(const Listening&) const = default;
    };

    void listen(const Listening& wanted);
    void close();
    void read(QUdpSocket* socket);
    void scheduleWork();
    void work();
    void send(const QByteArray& datagram, const QHostAddress& to, quint16 port);

    OscInbox inbox;
    OscFeedback* feedback;
    std::vector<QUdpSocket*> sockets;
    std::deque<Arrival> queue;
    bool workScheduled = false;
    QElapsedTimer clock;
    Listening applied;
    DropLog sendLog{lcOsc, DropLog::osc};
};
