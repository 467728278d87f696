// The two timers and the distance between pushes.
#include "net/viewpush.h"

#include <algorithm>

ViewPush::ViewPush(std::function<bool()> isFollowed, std::function<void()> push,
                   std::function<void()> beat, QObject* parent)
    : QObject(parent), followed(std::move(isFollowed)) {
    soon.setSingleShot(true);
    connect(&soon, &QTimer::timeout, this, std::move(push));
    heartbeat.setInterval(heartbeatMs);
    connect(&heartbeat, &QTimer::timeout, this, std::move(beat));
}

void ViewPush::schedule() {
    if (soon.isActive() || !followed()) return;
    const qint64 since = lastPushed.isValid() ? lastPushed.elapsed() : minIntervalMs;
    soon.start(int(std::max<qint64>(0, minIntervalMs - since)));
}

void ViewPush::retryIn(int ms) {
    if (!soon.isActive()) soon.start(ms);
}

void ViewPush::beating(bool on) {
    if (!on)
        heartbeat.stop();
    else if (!heartbeat.isActive())
        heartbeat.start();
}

void ViewPush::stop() {
    soon.stop();
    heartbeat.stop();
}
