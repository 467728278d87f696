// Moves the offline clock in short steps and fires the window's timers on it by hand: a QTimer
// knows only real time, and waiting for it is what the offline clock is there to avoid.
#include "support/offlinewindow.h"

#include "audio/mediaplayer.h"

#include <QCoreApplication>
#include <QTimerEvent>
#include <algorithm>

// The window calls the factory before it is an OfflineWindow: the lambda holds the clock, not
// `this`.
OfflineWindow::OfflineWindow()
    : TfrmMusik(nullptr, [&clock = offlineClock](QObject* parent) {
          return new MediaPlayer(clock, parent);
      }) {}

void OfflineWindow::settle() {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void OfflineWindow::fireDueTimers() {
    // A handler may delete timers further down the list.
    QList<QPointer<QTimer>> timers;
    for (QTimer* timer : findChildren<QTimer*>())
        timers << timer;
    for (QTimer* timer : timers) {
        if (!timer) continue;
        if (!timer->isActive() || timer->interval() == 0) {
            due.remove(timer);
            continue;
        }
        auto it = due.find(timer);
        if (it == due.end() || !it->timer || it->id != timer->timerId())
            it = due.insert(timer, {timer, timer->timerId(), nowMs + timer->interval()});
        // A timer's handler may stop, restart or delete it, or fire again within this step.
        while (it->timer && it->timer->isActive() && it->atMs <= nowMs) {
            it->atMs += std::max(1, it->timer->interval());
            QTimerEvent tick(it->timer->timerId());
            QCoreApplication::sendEvent(it->timer, &tick);
            settle();
            it = due.find(timer);
            if (it == due.end()) break;
        }
    }
}

void OfflineWindow::advanceMs(int ms) {
    advanceUntil([] { return false; }, ms);
}

bool OfflineWindow::advanceUntil(const std::function<bool()>& done, int limitMs) {
    const int64_t until = nowMs + limitMs;
    settle();
    for (;;) {
        if (done()) return true;
        if (nowMs >= until) return false;
        const int step = int(std::min<int64_t>(stepMs, until - nowMs));
        offlineClock.advanceMs(step);
        nowMs += step;
        settle();
        fireDueTimers();
    }
}
