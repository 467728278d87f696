// Token buckets: a burst at once, then a steady rate. For what one sender may ask of OSC and
// what one subscriber may be sent, so that neither a flood nor a forged sender costs more
// than a surface ever needs.
#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QHostAddress>

class TokenBucket {
public:
    TokenBucket(double burst, double perSecond);

    // Takes `amount` if that much is there; otherwise takes nothing.
    bool take(double amount = 1);
    bool has(double amount);
    bool isFull();

private:
    void refill();
    double burst;
    double perSecond;
    double level;
    QElapsedTimer since;
};

// A bucket for each sender address: one sender's flood never spends another's share.
class PerSender {
public:
    // Buckets kept at once; a full bucket is the same as none and goes first. Past this, a new
    // sender is refused until some bucket has filled again.
    static constexpr int maxSenders = 256;

    PerSender(double burst, double perSecond) : burst(burst), perSecond(perSecond) {}
    bool take(const QHostAddress& sender);

private:
    double burst;
    double perSecond;
    QHash<QHostAddress, TokenBucket> buckets;
};
