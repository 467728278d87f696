// A thread of its own for the writes of one file, so that a slow or stalled disk is never heard
// and never holds up the window. Writes run one after the other in the order handed over; a
// state that only its newest version needs replaces its older version still waiting.
#pragma once

#include <functional>
#include <memory>

class LatestWriter {
public:
    // `name` stands for the thread in the log of the program's end.
    explicit LatestWriter(const char* name);
    // Waits for nothing: whatever is still waiting is written on while the process lives, and
    // the program's end waits for it with a bound. Its owner waits first, as long as it may.
    ~LatestWriter();
    LatestWriter(const LatestWriter&) = delete;
    LatestWriter& operator=(const LatestWriter&) = delete;

    // Writes that must all happen, such as the rows of a log: run in order, each once.
    void append(std::function<void()> write);
    // A state: it takes the place of the one still waiting, if any; else it queues like append.
    // A writer takes rows or states, not both: a state that replaced an older one would be
    // written before rows handed over after that older one.
    void replace(std::function<void()> write);
    // Blocks until every write handed over has run, at most `ms` when not negative; false
    // when the disk did not answer in that time.
    bool waitUntilWritten(int ms = -1);

private:
    struct Queue;
    std::shared_ptr<Queue> queue;
};
