// Standing workers for bounded waits: starting a thread per wait costs the waiting thread a
// scheduler turn on a busy machine (tens of milliseconds), while waking one that sleeps does
// not. A worker whose job overstays its bound is left to it, as nothing can take a read out of
// the kernel; the next wait takes another worker, and the stalled one rejoins the idle ones
// when its job ends at last.
#include "platform/boundedwait.h"

#include "platform/threads.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#ifdef __linux__
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace {
struct Worker {
    std::mutex mutex;
    std::condition_variable wake; // a job for the worker, or its end for the caller
    std::function<void(const std::atomic<bool>&)> job;
    bool done = false;
    bool taken = true;     // a caller has it, or will give it a job
    bool quitting = false; // the program ends: the worker ends once it is idle
    std::atomic<bool> abandoned = false;

    void run(const std::shared_ptr<Worker>& self);
    void quit() {
        std::lock_guard lock(mutex);
        quitting = true;
        wake.notify_all();
    }
};

// The idle workers. Never destroyed: a stalled worker may come back at any time, even during
// the program's end.
struct Idle {
    std::mutex mutex;
    std::vector<std::shared_ptr<Worker>> workers;

    std::shared_ptr<Worker> take() {
        {
            std::lock_guard lock(mutex);
            while (!workers.empty()) {
                std::shared_ptr<Worker> w = std::move(workers.back());
                workers.pop_back();
                std::lock_guard taking(w->mutex);
                if (w->quitting) continue; // ended or ending
                w->taken = true;
                return w;
            }
        }
        auto w = std::make_shared<Worker>();
        startThread(
            "Dateizugriff", [w] { w->run(w); }, [w] { w->quit(); });
        return w;
    }

    void give(std::shared_ptr<Worker> w) {
        {
            std::lock_guard giving(w->mutex);
            w->taken = false;
            w->wake.notify_all();
            if (w->quitting) return;
        }
        std::lock_guard lock(mutex);
        workers.push_back(std::move(w));
    }
};

Idle& idle() {
    static Idle* instance = new Idle;
    return *instance;
}

void Worker::run(const std::shared_ptr<Worker>& self) {
#ifdef __linux__
    // Its caller waits: where the system grants it, the worker goes before the machine's other
    // work, as the players' decoder threads do, so that a wait ends when the job does.
    setpriority(PRIO_PROCESS, gettid(), -10);
#endif
    std::unique_lock lock(mutex);
    for (;;) {
        wake.wait(lock, [this] { return job != nullptr || (quitting && !taken); });
        if (!job) return;
        auto work = std::move(job);
        job = nullptr;
        lock.unlock();
        work(abandoned);
        work = nullptr; // what it holds goes here, off the waiting thread
        lock.lock();
        done = true;
        wake.notify_all();
        // Given up on by its caller, the worker is idle again only now.
        if (abandoned) {
            lock.unlock();
            idle().give(self);
            lock.lock();
        }
    }
}
} // namespace

bool runWithin(int waitMs, std::function<void(const std::atomic<bool>& abandoned)> work,
               const std::function<bool()>& excused, int excusedMs) {
    using std::chrono::milliseconds;
    const auto start = std::chrono::steady_clock::now();
    std::shared_ptr<Worker> w = idle().take();
    std::unique_lock lock(w->mutex);
    w->done = false;
    w->abandoned = false;
    w->job = std::move(work);
    w->wake.notify_all();
    const auto isDone = [&] { return w->done; };
    bool ended = w->wake.wait_for(lock, milliseconds(waitMs), isDone);
    // An excused delay is looked at again every few milliseconds, so the wait ends soon after
    // its excuse does.
    while (!ended && excused && excused() &&
           std::chrono::steady_clock::now() - start < milliseconds(excusedMs))
        ended = w->wake.wait_for(lock, milliseconds(20), isDone);
    if (ended) {
        lock.unlock();
        idle().give(std::move(w));
        return true;
    }
    w->abandoned = true;
    return false;
}
