// Bounded waits for file work: a job that ends in time is waited for, one that stalls is given
// up at its bound and told so, and a stalled job never holds up the waits after it.
#include "platform/boundedwait.h"

#include <QElapsedTimer>
#include <QTest>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace {
// A read that does not answer until it is let go.
struct Stall {
    std::mutex mutex;
    std::condition_variable changed;
    bool released = false;
    bool sawAbandoned = false;
    bool ended = false;

    void hold(const std::atomic<bool>& abandoned) {
        std::unique_lock lock(mutex);
        changed.wait(lock, [this] { return released; });
        sawAbandoned = abandoned;
        ended = true;
        changed.notify_all();
    }
    void release() {
        std::lock_guard lock(mutex);
        released = true;
        changed.notify_all();
    }
    bool waitEnded() {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(5), [this] { return ended; });
    }
};
} // namespace

class TestBoundedWait : public QObject {
    Q_OBJECT
private slots:
    void jobInTimeIsWaitedForOffTheCaller();
    void stalledJobIsGivenUpAndHoldsUpNothing();
};

void TestBoundedWait::jobInTimeIsWaitedForOffTheCaller() {
    for (int i = 0; i < 3; ++i) {
        std::thread::id ranOn;
        bool finished = false;
        QVERIFY(runWithin(2000, [&](const std::atomic<bool>& abandoned) {
            ranOn = std::this_thread::get_id();
            finished = !abandoned;
        }));
        QVERIFY(finished);
        QVERIFY(ranOn != std::this_thread::get_id());
    }
}

void TestBoundedWait::stalledJobIsGivenUpAndHoldsUpNothing() {
    auto first = std::make_shared<Stall>(), second = std::make_shared<Stall>();
    QElapsedTimer took;
    took.start();
    QVERIFY(!runWithin(100, [first](const std::atomic<bool>& a) { first->hold(a); }));
    QVERIFY(took.elapsed() >= 100);
    // A second stall while the first still hangs, then a job that ends at once: queued behind
    // either stall it would never end.
    QVERIFY(!runWithin(100, [second](const std::atomic<bool>& a) { second->hold(a); }));
    bool ran = false;
    QVERIFY(runWithin(2000, [&](const std::atomic<bool>&) { ran = true; }));
    QVERIFY(ran);

    // Let go, the stalled jobs end knowing they were given up, and waits go on as before.
    first->release();
    second->release();
    QVERIFY(first->waitEnded() && second->waitEnded());
    QVERIFY(first->sawAbandoned && second->sawAbandoned);
    for (int i = 0; i < 4; ++i)
        QVERIFY(runWithin(2000, [](const std::atomic<bool>&) {}));
}

QTEST_GUILESS_MAIN(TestBoundedWait)
#include "tst_boundedwait.moc"
