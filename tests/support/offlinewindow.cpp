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

void OfflineWindow::watchTimers() {
    std::erase_if(watched, [](const auto& w) { return !w.second->timer; });
    for (QTimer* timer : findChildren<QTimer*>()) {
        if (watched.count(timer)) continue;
        auto w = std::make_unique<Watched>();
        Watched* p = w.get();
        p->timer = timer;
        p->startedMs = nowMs;
        // A handler within a step starts it at the clock's frame, not at the step's end.
        auto restart = [this, p] { p->startedMs = clockMs(); };
        p->started = timer->bindableActive().addNotifier(restart);
        p->intervalChanged = timer->bindableInterval().addNotifier(restart);
        watched.emplace(timer, std::move(w));
    }
}

int64_t OfflineWindow::untilNextDue(int64_t limit) const {
    for (const auto& [timer, w] : watched)
        if (w->timer && w->timer->isActive() && w->timer->interval() > 0)
            limit =
                std::min(limit, std::max<int64_t>(1, w->startedMs + w->timer->interval() - nowMs));
    return limit;
}

void OfflineWindow::fireDueTimers() {
    // A handler may make, start, stop or delete timers: look again after each tick.
    for (bool fired = true; fired;) {
        fired = false;
        watchTimers();
        for (const auto& [timer, w] : watched) {
            QTimer* t = w->timer;
            // Zero timers are the event loop's, and settle() runs it.
            if (!t || !t->isActive() || t->interval() == 0 || w->startedMs + t->interval() > nowMs)
                continue;
            // A periodic timer's next tick counts from this one; a start in its handler (or a
            // single shot's own stop) sets it anew.
            w->startedMs += t->interval();
            QTimerEvent tick(t->timerId());
            QCoreApplication::sendEvent(t, &tick);
            settle();
            fired = true;
            break;
        }
    }
}

void OfflineWindow::advanceMs(int ms) {
    advanceUntil([] { return false; }, ms);
}

bool OfflineWindow::advanceUntil(const std::function<bool()>& done, int limitMs) {
    const int64_t until = nowMs + limitMs;
    settle();
    watchTimers();
    for (;;) {
        if (done()) return true;
        if (nowMs >= until) return false;
        const int step = int(untilNextDue(std::min<int64_t>(stepMs, until - nowMs)));
        nowMs += step;
        offlineClock.advance(nowMs * AudioOutput::rate / 1000 - offlineClock.now());
        settle();
        fireDueTimers();
    }
}
