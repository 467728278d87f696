// Keeping the subscribers and sending them the view.
#include "osc/oscfeedback.h"

#include "commands/commands.h"
#include "commands/showview.h"
#include "osc/oscinbox.h"
#include "osc/oscmessages.h"

#include <algorithm>

OscFeedback::OscFeedback(ShowView& showView, Commands& commands, Send sender, QObject* parent)
    : QObject(parent), view(showView), send(std::move(sender)) {
    soon.setSingleShot(true);
    connect(&soon, &QTimer::timeout, this, &OscFeedback::sendView);
    tick.setInterval(1000);
    connect(&tick, &QTimer::timeout, this, &OscFeedback::sendView);
    connect(&view, &ShowView::changed, this, &OscFeedback::schedule);
    connect(&commands, &Commands::volumeSet, this, &OscFeedback::schedule);
    // A command's effect shows at once, also where the view tells its change only later.
    connect(&commands, &Commands::ran, this, &OscFeedback::schedule);
}

void OscFeedback::subscribe(const QHostAddress& address, quint16 port) {
    auto same = std::find_if(subscribers.begin(), subscribers.end(), [&](const Subscriber& s) {
        return s.address == address && s.port == port;
    });
    if (same == subscribers.end()) {
        if (int(subscribers.size()) >= maxSubscribers) {
            auto oldest = std::min_element(subscribers.begin(), subscribers.end(),
                                           [](const Subscriber& a, const Subscriber& b) {
                                               return a.renewed.elapsed() > b.renewed.elapsed();
                                           });
            qCWarning(lcOsc).noquote()
                << QString::fromUtf8("OSC: schon %1 Abonnenten; %2 macht Platz für %3")
                       .arg(maxSubscribers)
                       .arg(senderText(oldest->address, oldest->port), senderText(address, port));
            subscribers.erase(oldest);
        }
        qCInfo(lcOsc).noquote() << "OSC: Abonnent" << senderText(address, port);
        subscribers.push_back({address, port, {}});
        same = subscribers.end() - 1;
    }
    same->renewed.start();
    const ShowState state = view.current();
    sendTo(oscFeedback(state), *same);
    tickWhileSounding(state);
}

void OscFeedback::tickWhileSounding(const ShowState& state) {
    if (!state.anythingSounds())
        tick.stop();
    else if (!tick.isActive())
        tick.start();
}

void OscFeedback::clear() {
    subscribers.clear();
    soon.stop();
    tick.stop();
}

void OscFeedback::schedule() {
    if (subscribers.empty() || soon.isActive()) return;
    const qint64 since = lastSent.isValid() ? lastSent.elapsed() : minIntervalMs;
    soon.start(int(std::max<qint64>(0, minIntervalMs - since)));
}

void OscFeedback::sendView() {
    std::erase_if(subscribers, [](const Subscriber& s) {
        const bool expired = s.renewed.elapsed() >= leaseMs;
        if (expired)
            qCInfo(lcOsc).noquote()
                << "OSC: Abonnement abgelaufen" << senderText(s.address, s.port);
        return expired;
    });
    if (subscribers.empty()) {
        tick.stop();
        return;
    }
    const ShowState state = view.current();
    const std::vector<QByteArray> datagrams = oscFeedback(state);
    for (const Subscriber& s : subscribers)
        sendTo(datagrams, s);
    tickWhileSounding(state);
}

void OscFeedback::sendTo(const std::vector<QByteArray>& datagrams, const Subscriber& s) {
    for (const QByteArray& d : datagrams)
        send(d, s.address, s.port);
    lastSent.start();
}
