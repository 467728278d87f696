// The real window with both players on a clock the test moves: a song's end, its notice, the
// progress texts and the next song come when the test moves the clock there, not after a wait.
// For suites whose point is the window's states; the suites that record the sound server stay
// the proof of what is heard.
#pragma once

#include "app/musik.h"
#include "audio/offlineclock.h"

#include <QHash>
#include <QPointer>
#include <QTimer>
#include <cstdint>
#include <functional>

// A base of its own so that the clock is made before the window's players and outlives them.
struct OfflineClockBase {
    OfflineClock offlineClock;
};

class OfflineWindow : private OfflineClockBase, public TfrmMusik {
public:
    OfflineWindow();

    // Moves the clock on by `ms`, in steps of at most `stepMs`. After each step the posted
    // events, zero timers and deferred deletions run, as the event loop would have run them;
    // then every active QTimer among the window's children whose interval has passed on the
    // clock fires (Timer1, Timer2, the view's and the journal's timers), as often as it would
    // have in that time. A timer's first interval counts from the step it is first seen active
    // in; one restarted while active may keep its phase. The timers also fire on real time as
    // before, which only repeats what they show. Work on other threads (copies, tag reading,
    // the look for missing files) takes its real time: wait for its result with QTRY_*.
    void advanceMs(int ms);
    // Moves the clock step by step until `done` holds; false when `limitMs` passed first.
    bool advanceUntil(const std::function<bool()>& done, int limitMs);
    // Milliseconds the clock has been moved since the window was made.
    int64_t elapsedMs() const { return nowMs; }
    OfflineClock& clock() { return offlineClock; }

    static constexpr int stepMs = 10;

private:
    // Runs what the event loop would run at this moment.
    static void settle();
    void fireDueTimers();

    struct Due {
        QPointer<QTimer> timer;
        int id = -1;
        int64_t atMs = 0;
    };
    QHash<QTimer*, Due> due;
    int64_t nowMs = 0;
};
