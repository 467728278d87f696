// Keeping the subscribers and sending them the view.
#include "osc/oscfeedback.h"

#include "commands/commands.h"
#include "commands/showview.h"
#include "osc/oscinbox.h"
#include "osc/oscmessages.h"

#include <algorithm>

OscFeedback::OscFeedback(ShowView& showView, Commands& commands, Send sender, QObject* parent)
    : QObject(parent), view(showView), send(std::move(sender)),
      inAll(burstBytesInAll, bytesPerSecondInAll),
      push([this] { return !subscribers.empty(); }, [this] { sendView(); }, [this] { sendView(); },
           this) {
    pushOnChange(push, view, commands);
}

void OscFeedback::subscribe(const QHostAddress& address, quint16 port) {
    dropExpired();
    auto same = std::find_if(subscribers.begin(), subscribers.end(), [&](const Subscriber& s) {
        return s.address == address && s.port == port;
    });
    if (same == subscribers.end()) {
        if (!makeRoom(address, port)) return;
        qCInfo(lcOsc).noquote() << "OSC: Abonnent" << senderText(address, port);
        subscribers.push_back({address, port, {}, {}});
        same = subscribers.end() - 1;
    }
    same->renewed.start();
    // A surface that was restarted on the same port has lost what it was sent.
    same->sent.clear();
    const ShowState state = view.current();
    if (!sendTo(oscFeedback(state), *same)) push.schedule();
    tickWhileSounding(state);
}

bool OscFeedback::makeRoom(const QHostAddress& address, quint16 port) {
    const auto ofAddress = [&](const Subscriber& s) { return s.address == address; };
    const long fromAddress = std::count_if(subscribers.begin(), subscribers.end(), ofAddress);
    const bool full = int(subscribers.size()) >= maxSubscribers;
    if (!full && fromAddress < maxPerAddress) return true;
    if (fromAddress == 0) {
        refusals.tell(QString::fromUtf8("OSC: schon %1 Abonnenten anderer Absender; %2 wird nicht "
                                        "angenommen")
                          .arg(maxSubscribers)
                          .arg(senderText(address, port)));
        return false;
    }
    auto oldest = subscribers.end();
    for (auto s = subscribers.begin(); s != subscribers.end(); ++s)
        if (ofAddress(*s) &&
            (oldest == subscribers.end() || s->renewed.elapsed() > oldest->renewed.elapsed()))
            oldest = s;
    const QString why = full ? QString::fromUtf8("schon %1 Abonnenten").arg(maxSubscribers)
                             : QString::fromUtf8("schon %1 Abonnenten von %2")
                                   .arg(maxPerAddress)
                                   .arg(plainAddress(address).toString());
    qCWarning(lcOsc).noquote() << QString::fromUtf8("OSC: %1; %2 macht Platz für %3")
                                      .arg(why, senderText(oldest->address, oldest->port),
                                           senderText(address, port));
    subscribers.erase(oldest);
    return true;
}

void OscFeedback::tickWhileSounding(const ShowState& state) {
    push.beating(state.anythingSounds());
}

void OscFeedback::clear() {
    subscribers.clear();
    budgets.clear();
    push.stop();
}

void OscFeedback::dropExpired() {
    std::erase_if(subscribers, [](const Subscriber& s) {
        const bool expired = s.renewed.elapsed() >= leaseMs;
        if (expired)
            qCInfo(lcOsc).noquote()
                << "OSC: Abonnement abgelaufen" << senderText(s.address, s.port);
        return expired;
    });
    std::erase_if(budgets, [this](const Budget& b) {
        return std::none_of(subscribers.begin(), subscribers.end(),
                            [&](const Subscriber& s) { return s.address == b.address; });
    });
}

void OscFeedback::sendView() {
    dropExpired();
    if (subscribers.empty()) {
        push.beating(false);
        return;
    }
    const ShowState state = view.current();
    const std::vector<QByteArray> datagrams = oscFeedback(state);
    bool waiting = false;
    const size_t n = subscribers.size();
    for (size_t i = 0; i < n; ++i)
        waiting |= !sendTo(datagrams, subscribers[(firstServed + i) % n]);
    firstServed = (firstServed + 1) % n;
    tickWhileSounding(state);
    // What a spent budget held back follows once it has refilled.
    if (waiting) push.retryIn(retryMs);
}

TokenBucket& OscFeedback::budgetOf(const QHostAddress& address) {
    auto it = std::find_if(budgets.begin(), budgets.end(),
                           [&](const Budget& b) { return b.address == address; });
    if (it == budgets.end()) {
        budgets.push_back({address, TokenBucket(burstBytesPerAddress, bytesPerSecondPerAddress)});
        it = budgets.end() - 1;
    }
    return it->bytes;
}

bool OscFeedback::sendTo(const std::vector<QByteArray>& datagrams, Subscriber& s) {
    s.sent.resize(datagrams.size());
    TokenBucket& ofAddress = budgetOf(s.address);
    for (size_t i = 0; i < datagrams.size(); ++i) {
        const QByteArray& d = datagrams[i];
        if (s.sent[i] == d) continue;
        if (!ofAddress.has(d.size()) || !inAll.has(d.size())) return false;
        ofAddress.take(d.size());
        inAll.take(d.size());
        send(d, s.address, s.port);
        s.sent[i] = d;
        push.pushed();
    }
    return true;
}
