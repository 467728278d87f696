// Waiting with a bound for file work that a start depends on: a stick or a network folder that
// stalls, or a file whose reads never answer, must not freeze the window.
#pragma once

#include <atomic>
#include <functional>

// How long the GUI thread waits for a copy that a start depends on; a start whose copy takes
// longer plays the file from where it lies.
constexpr int copyWaitMs = 250;
// How long it waits for a file to open (its first bytes read and its decoder found).
constexpr int openWaitMs = 500;
// How long an open may take in all while the system loads a library: the loader holds up every
// thread that starts or loads meanwhile, and it reads from the program's disk, not the stick.
constexpr int openWaitWhileLoadingMs = 5000;

// Runs `work` on a worker thread and waits at most `waitMs` for it. True when it ended in
// time; else false, and `work` runs on unwaited with its argument turned true: it must then
// leave undone what no one waits for, and keep alive all it touches.
// Past `waitMs`, the wait goes on while `excused` says the delay has a cause other than the
// file, up to `excusedMs` in all.
bool runWithin(int waitMs, std::function<void(const std::atomic<bool>& abandoned)> work,
               const std::function<bool()>& excused = {}, int excusedMs = 0);
