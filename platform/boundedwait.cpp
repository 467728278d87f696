// One detached thread per bounded wait: a thread stuck in a read that never answers is left
// behind, as nothing can take it out of the kernel, and ends with the program.
#include "platform/boundedwait.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace {
struct Waited {
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    std::atomic<bool> abandoned = false;
};
} // namespace

bool runWithin(int waitMs, std::function<void(const std::atomic<bool>& abandoned)> work) {
    auto waited = std::make_shared<Waited>();
    std::thread([waited, work = std::move(work)]() mutable {
        work(waited->abandoned);
        work = nullptr; // what it holds goes here, off the waiting thread
        std::lock_guard lock(waited->mutex);
        waited->done = true;
        waited->ended.notify_all();
    }).detach();
    std::unique_lock lock(waited->mutex);
    if (waited->ended.wait_for(lock, std::chrono::milliseconds(waitMs),
                               [&] { return waited->done; }))
        return true;
    waited->abandoned = true;
    return false;
}
