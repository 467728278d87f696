// Filling and taking on the monotonic clock.
#include "net/ratelimit.h"

#include <algorithm>

TokenBucket::TokenBucket(double burstSize, double rate)
    : burst(burstSize), perSecond(rate), level(burstSize) {
    since.start();
}

void TokenBucket::refill() {
    const qint64 ns = since.nsecsElapsed();
    since.start();
    level = std::min(burst, level + perSecond * double(ns) / 1e9);
}

bool TokenBucket::has(double amount) {
    refill();
    return level >= amount;
}

bool TokenBucket::take(double amount) {
    if (!has(amount)) return false;
    level -= amount;
    return true;
}

bool TokenBucket::isFull() {
    refill();
    return level >= burst;
}

bool PerSender::take(const QHostAddress& sender) {
    auto it = buckets.find(sender);
    if (it == buckets.end()) {
        if (buckets.size() >= maxSenders)
            buckets.removeIf(
                [](QHash<QHostAddress, TokenBucket>::iterator b) { return b.value().isFull(); });
        if (buckets.size() >= maxSenders) return false;
        it = buckets.insert(sender, TokenBucket(burst, perSecond));
    }
    return it->take();
}

QString CommandRate::refusal() {
    return QString::fromUtf8("mehr als %1 Befehle je Sekunde").arg(perSecond);
}
