// The real window with both players on a clock the test moves: a song's end, its notice, the
// progress texts and the next song come when the test moves the clock there, not after a wait.
// For suites whose point is the window's states; the suites that record the sound server stay
// the proof of what is heard.
#pragma once

#include "app/musik.h"
#include "audio/offlineclock.h"

#include <QPointer>
#include <QProperty>
#include <QTest>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>

// QTRY_COMPARE_WITH_TIMEOUT on the offline clock: moves it until `actual` equals `expected` or
// `limitMs` have passed, then compares, so that a failure shows the value it had.
#define CLOCK_TRY_COMPARE(window, actual, expected, limitMs)                                       \
    do {                                                                                           \
        (window).advanceUntil([&] { return (actual) == (expected); }, limitMs);                    \
        QCOMPARE(actual, expected);                                                                \
    } while (false)

// A base of its own so that the clock is made before the window's players and outlives them.
struct OfflineClockBase {
    OfflineClock offlineClock;
};

class OfflineWindow : private OfflineClockBase, public TfrmMusik {
public:
    OfflineWindow();

    // Moves the clock on by `ms`, in steps of at most `stepMs` that end where a timer falls
    // due. After each step the posted events, zero timers and deferred deletions run, as the
    // event loop would have run them; then every active QTimer among the window's children
    // whose interval has passed on the clock fires (Timer1, Timer2, the view's and the
    // journal's timers), as often as it would have in that time. Each interval counts on the
    // clock from the timer's last start, restart or change of interval; a timer made and
    // started since the last step counts from that step. The timers also fire on real time as
    // before, which only repeats what they show. Timers that are no child of the window
    // (members without a parent) and work on other threads (copies, tag reading, the look for
    // missing files) take their real time: wait for their result with QTRY_*.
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
    // Watches the window's timers not watched yet, and forgets those deleted.
    void watchTimers();
    void fireDueTimers();
    // Milliseconds on the clock until the next watched timer falls due; `limit` when none does
    // sooner.
    int64_t untilNextDue(int64_t limit) const;
    // The clock's frame in milliseconds, rounded up, so that it is nowMs between steps.
    int64_t clockMs() const {
        return (offlineClock.now() * 1000 + AudioOutput::rate - 1) / AudioOutput::rate;
    }

    struct Watched {
        QPointer<QTimer> timer;
        int64_t startedMs = 0; // on the clock: its last start, or its last tick
        // A QTimer that is started again keeps its timer id; its properties tell each start.
        QPropertyNotifier started, intervalChanged;
    };
    std::map<QTimer*, std::unique_ptr<Watched>> watched;
    int64_t nowMs = 0;
};
