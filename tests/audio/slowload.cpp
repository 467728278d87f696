// A library whose load keeps the system's loader busy for a while, as a large library does on
// a busy machine: its constructor runs while the loader holds every other load and thread start.
#include <chrono>
#include <thread>

namespace {
struct Slow {
    Slow() { std::this_thread::sleep_for(std::chrono::milliseconds(1500)); }
} slow;
} // namespace
