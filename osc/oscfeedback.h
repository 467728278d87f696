// The view of the show for OSC subscribers: whoever sent abonnieren receives it for ten
// minutes, at every change and once a second while anything sounds.
#pragma once

#include <QElapsedTimer>
#include <QHostAddress>
#include <QObject>
#include <QTimer>

#include <functional>
#include <vector>

class Commands;
class ShowView;
struct ShowState;

class OscFeedback : public QObject {
    Q_OBJECT
public:
    using Send = std::function<void(const QByteArray&, const QHostAddress&, quint16)>;
    static constexpr int maxSubscribers = 8;
    static constexpr int leaseMs = 10 * 60 * 1000;
    // Changes that come faster than this are sent together, so a fader pulled across its
    // range does not flood the subscribers.
    static constexpr int minIntervalMs = 10;

    OscFeedback(ShowView& view, Commands& commands, Send send, QObject* parent);

    // Adds or renews a subscriber and sends it the view at once. When all places are taken,
    // the subscriber renewed longest ago makes room: a surface that was restarted comes back
    // from a new port, and its old entry must not lock it out for ten minutes.
    void subscribe(const QHostAddress& address, quint16 port);
    void clear();
    int count() const { return int(subscribers.size()); }

private:
    struct Subscriber {
        QHostAddress address;
        quint16 port;
        QElapsedTimer renewed;
    };
    void schedule();
    void sendView();
    void tickWhileSounding(const ShowState& state);
    void sendTo(const std::vector<QByteArray>& view, const Subscriber& subscriber);

    ShowView& view;
    Send send;
    std::vector<Subscriber> subscribers;
    QTimer soon; // the next sending after a change
    QTimer tick; // once a second while anything sounds
    QElapsedTimer lastSent;
};
