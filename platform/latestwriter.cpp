// The writer's queue, shared with its thread, which outlives the writer when a write hangs.
#include "platform/latestwriter.h"

#include "platform/threads.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>

struct LatestWriter::Queue {
    struct Write {
        std::function<void()> run;
        bool state = false;
    };
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<Write> waiting;
    bool busy = false; // a write taken from the queue runs
    bool quit = false;

    void run() {
        std::unique_lock lock(mutex);
        for (;;) {
            changed.wait(lock, [this] { return quit || !waiting.empty(); });
            if (waiting.empty()) return;
            std::function<void()> write = std::move(waiting.front().run);
            waiting.pop_front();
            busy = true;
            lock.unlock();
            write();
            write = nullptr;
            lock.lock();
            busy = false;
            changed.notify_all();
        }
    }

    void add(std::function<void()> write, bool state) {
        {
            std::lock_guard lock(mutex);
            auto older = state ? std::find_if(waiting.begin(), waiting.end(),
                                              [](const Write& w) { return w.state; })
                               : waiting.end();
            if (older != waiting.end())
                older->run = std::move(write);
            else
                waiting.push_back({std::move(write), state});
        }
        changed.notify_all();
    }
};

LatestWriter::LatestWriter(const char* name) : queue(std::make_shared<Queue>()) {
    startThread(
        name, [q = queue] { q->run(); },
        [q = queue] {
            std::lock_guard lock(q->mutex);
            q->quit = true;
            q->changed.notify_all();
        });
}

LatestWriter::~LatestWriter() {
    {
        std::lock_guard lock(queue->mutex);
        queue->quit = true;
    }
    queue->changed.notify_all();
}

void LatestWriter::append(std::function<void()> write) {
    queue->add(std::move(write), false);
}

void LatestWriter::replace(std::function<void()> write) {
    queue->add(std::move(write), true);
}

bool LatestWriter::waitUntilWritten(int ms) {
    std::unique_lock lock(queue->mutex);
    const auto done = [this] { return queue->waiting.empty() && !queue->busy; };
    if (ms < 0) {
        queue->changed.wait(lock, done);
        return true;
    }
    return queue->changed.wait_for(lock, std::chrono::milliseconds(ms), done);
}
