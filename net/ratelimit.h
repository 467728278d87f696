// Token buckets: a burst at once, then a steady rate. For what one sender may ask of OSC or the
// remote and what one subscriber may be sent, so that neither a flood nor a forged sender
// costs more than a surface ever needs.
#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QHostAddress>
#include <QString>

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

// Commands from one sender (an OSC address, a page of the remote). A person pressing keys, or a
// button that sends a few commands at once, stays below; a flood from one sender is cut here,
// so that it never holds up another's commands.
namespace CommandRate {
inline constexpr int burst = 10;
inline constexpr int perSecond = 10;
// Why a command past the rate is not carried out, for the log.
QString refusal();
} // namespace CommandRate
