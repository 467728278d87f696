// One registry of the program's threads: each thread, as it ends, joins those that ended before
// it, so no thread is detached and none lingers unjoined for long. A join waits until the thread
// is really gone, a scheduler turn on a busy machine: never on the thread that starts one.
#include "platform/threads.h"

#include "platform/log.h"

#include <QStringList>

#include <chrono>
#include <condition_variable>
#include <list>
#include <mutex>
#include <thread>
#include <vector>

namespace {
struct Entry {
    const char* name;
    std::function<void()> askToEnd;
    std::thread thread;
    bool ended = false;
};

struct Registry {
    std::mutex mutex;
    std::condition_variable changed;
    std::list<Entry> entries; // a node keeps its place while its thread runs
    bool ending = false;      // the program's end has begun: a thread started now is asked at once

    // Under `mutex`: the entries of threads that ended, to be joined outside it. An ended
    // thread touches nothing of its entry any more.
    std::list<Entry> takeEnded() {
        std::list<Entry> ended;
        for (auto it = entries.begin(); it != entries.end();) {
            const auto next = std::next(it);
            if (it->ended) ended.splice(ended.end(), entries, it);
            it = next;
        }
        return ended;
    }
};

// Never destroyed: a thread left at the end may still mark itself ended as the process goes.
Registry& registry() {
    static Registry* instance = new Registry;
    return *instance;
}
} // namespace

void startThread(const char* name, std::function<void()> work, std::function<void()> askToEnd) {
    Registry& r = registry();
    std::unique_lock lock(r.mutex);
    Entry& entry = r.entries.emplace_back();
    entry.name = name;
    entry.askToEnd = std::move(askToEnd);
    // Until this lock is released the new thread cannot mark its entry, even if it ends at once.
    try {
        entry.thread = std::thread([&r, &entry, work = std::move(work)]() mutable {
            work();
            work = nullptr; // what it held goes before its end is told
            std::list<Entry> before;
            {
                std::lock_guard ended(r.mutex);
                before = r.takeEnded();
                entry.ended = true;
            }
            r.changed.notify_all();
            for (Entry& e : before)
                e.thread.join();
        });
    } catch (...) {
        r.entries.pop_back(); // the system has no thread to give: the caller hears it
        throw;
    }
    if (r.ending && entry.askToEnd) {
        const std::function<void()> ask = entry.askToEnd;
        lock.unlock();
        ask();
    }
}

bool endThreads(int ms) {
    Registry& r = registry();
    std::vector<std::function<void()>> asks;
    {
        std::lock_guard lock(r.mutex);
        r.ending = true;
        for (const Entry& e : r.entries)
            if (!e.ended && e.askToEnd) asks.push_back(e.askToEnd);
    }
    // Outside the lock: asking may take a thread's own lock, which it holds while it starts
    // another one.
    for (const auto& ask : asks)
        ask();
    std::unique_lock lock(r.mutex);
    const auto allEnded = [&r] {
        for (const Entry& e : r.entries)
            if (!e.ended) return false;
        return true;
    };
    const bool ended = r.changed.wait_for(lock, std::chrono::milliseconds(ms), allEnded);
    std::list<Entry> joined = r.takeEnded();
    lock.unlock();
    for (Entry& e : joined)
        e.thread.join();
    if (ended) return true;
    lock.lock();
    // Each name once, with how many of its kind still ran.
    QStringList names;
    QList<int> counts;
    for (const Entry& e : r.entries) {
        if (e.ended) continue; // ended just now
        const QString name = QString::fromUtf8(e.name);
        const qsizetype at = names.indexOf(name);
        if (at < 0) {
            names << name;
            counts << 1;
        } else {
            ++counts[at];
        }
    }
    for (qsizetype i = 0; i < names.size(); ++i)
        if (counts[i] > 1) names[i] += QStringLiteral(" (%1)").arg(counts[i]);
    qCWarning(lcFiles).noquote() << QString::fromUtf8(
                                        "Beim Beenden liefen noch (sie enden mit dem Programm):")
                                 << names.join(", ");
    return false;
}

int runningThreads() {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    int running = 0;
    for (const Entry& e : r.entries)
        running += e.ended ? 0 : 1;
    return running;
}
