// The view of the show for OSC subscribers: whoever sent abonnieren receives it for ten
// minutes, whole at once and then what changes, at every change and once a second while
// anything sounds. What one address and all of them receive is bounded, so that a forged
// abonnieren cannot turn the program into an amplifier towards someone else.
#pragma once

#include "net/droplog.h"
#include "net/ratelimit.h"
#include "net/viewpush.h"
#include "osc/oscinbox.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QObject>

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
    // One address (a surface, or someone who names its address) never takes every place.
    static constexpr int maxPerAddress = maxSubscribers / 2;
    static constexpr int leaseMs = 10 * 60 * 1000;
    // Bytes of OSC to one address: at once (a whole view with long titles, twice) and per
    // second after it; a surface in use needs a tenth of that. And to all addresses together.
    static constexpr int burstBytesPerAddress = 4096;
    static constexpr int bytesPerSecondPerAddress = 2048;
    static constexpr int burstBytesInAll = 16384;
    static constexpr int bytesPerSecondInAll = 8192;
    // How soon what a spent budget held back is tried again.
    static constexpr int retryMs = 100;

    OscFeedback(ShowView& view, Commands& commands, Send send, QObject* parent);

    // Adds or renews a subscriber and sends it the whole view. A new one takes a free place,
    // else the place of the same address's subscriber renewed longest ago (a surface that was
    // restarted comes back from a new port); a live subscriber of another address keeps its
    // place, and the new one is refused.
    void subscribe(const QHostAddress& address, quint16 port);
    void clear();
    int count() const { return int(subscribers.size()); }

private:
    struct Subscriber {
        QHostAddress address;
        quint16 port;
        QElapsedTimer renewed;
        std::vector<QByteArray> sent; // the view as it was sent, empty for none yet
    };
    struct Budget {
        QHostAddress address;
        TokenBucket bytes;
    };
    // Where all places are taken, or the address holds its share, the place of the address's
    // subscriber renewed longest ago; false when the places are others' live subscribers.
    bool makeRoom(const QHostAddress& address, quint16 port);
    void sendView();
    void dropExpired();
    void tickWhileSounding(const ShowState& state);
    // Sends what `subscriber` has not yet received of `view` as far as the budgets allow;
    // false when something had to wait for them.
    bool sendTo(const std::vector<QByteArray>& view, Subscriber& subscriber);
    TokenBucket& budgetOf(const QHostAddress& address);

    ShowView& view;
    Send send;
    std::vector<Subscriber> subscribers;
    std::vector<Budget> budgets; // one per subscribed address
    TokenBucket inAll;
    size_t firstServed = 0; // turns, so that a spent budget in all does not always hit the last
    // After a change, when a budget has refilled, and on the heartbeat while anything sounds.
    ViewPush push;
    DropLog refusals{lcOsc, DropLog::osc};
};
