// What the benchmarks of the window's event loop share: the loop run by hand, and its longest
// turn while something else goes on.
#pragma once

#include <QElapsedTimer>
#include <QEventLoop>
#include <QObject>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <ctime>
#include <functional>
#include <thread>

inline double threadCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1000 + double(ts.tv_nsec) / 1e6;
}

// Runs the event loop itself until `done` or `ms` have passed: QTest::qWaitFor sleeps between
// its turns, which would add to every figure here.
inline bool runUntil(const std::function<bool()>& done, int ms) {
    QEventLoop loop;
    QTimer check;
    check.setTimerType(Qt::PreciseTimer);
    QObject::connect(&check, &QTimer::timeout, [&] {
        if (done()) loop.quit();
    });
    check.start(1);
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
    return done();
}

// The event loop's longest turn while `during` runs on a thread of its own (at most `limitMs`):
// a 1 ms timer on the window's thread notes the time between its ticks, on the wall clock and
// as processor time of that thread. On a busy machine the wall clock also counts the time the
// thread waited for a core; the processor time is the work that held up the loop.
struct Turns {
    double wallMs = 0;
    double workMs = 0;
};

inline Turns longestTurn(const std::function<void()>& during, int limitMs) {
    Turns longest;
    QElapsedTimer wall;
    double lastCpu = threadCpuMs();
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    probe.setInterval(1);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        const double cpu = threadCpuMs();
        longest.wallMs = std::max(longest.wallMs, double(wall.nsecsElapsed()) / 1e6 - 1);
        longest.workMs = std::max(longest.workMs, cpu - lastCpu);
        wall.start();
        lastCpu = cpu;
    });
    wall.start();
    probe.start();
    std::atomic<bool> done{false};
    std::thread worker([&] {
        during();
        done = true;
    });
    if (!runUntil([&] { return done.load(); }, limitMs))
        std::fprintf(stderr, "the load took longer than %d ms\n", limitMs);
    worker.join();
    return longest;
}
