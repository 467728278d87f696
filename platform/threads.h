// The program's own threads, each with an owner that waits for its end with a bound: a thread
// that hangs in a stalled file system or on a hung sound server must not freeze the exit, and
// none is left behind without a word.
#pragma once

#include <functional>

// Runs `work` on a thread of its own, joined once it has ended. `askToEnd`, when given, is
// called at the program's end to ask a thread that waits for more work to stop. `name` stands
// for the thread in the log line of an end it did not make in time.
void startThread(const char* name, std::function<void()> work, std::function<void()> askToEnd = {});
// The program's end: asks the threads to stop, waits at most `ms` for all of them and joins
// them. Those still running (a read that never returns) are named in the log and end with the
// process. True when every thread ended.
bool endThreads(int ms);
// How long the application object's end waits for them.
constexpr int endThreadsWaitMs = 1000;
// Threads started and not ended yet.
int runningThreads();
