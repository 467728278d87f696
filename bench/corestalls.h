// Stretches in which a core ran nothing at all for 30 ms or more while the object lived: a
// real-time thread pinned to each core (priority 1, below the audio threads) sleeps 1 ms again
// and again and notes how late it woke. On a virtual machine that is the hypervisor withholding
// the core (the "steal" of /proc/stat, summed here too); every thread on it stalls, the sound
// server's real-time ones included.
#pragma once

#include <pthread.h>
#include <sched.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

class CoreStalls {
public:
    struct Stall {
        int64_t endNs; // steady clock
        double ms;
    };
    struct Figures {
        double stolenMs = 0; // over all cores
        std::vector<Stall> stalls;
        double longestMs() const {
            double longest = 0;
            for (const Stall& s : stalls)
                longest = std::max(longest, s.ms);
            return longest;
        }
        // How many of `moments` (steady clock, ns) lie within 15 ms of a core's return from
        // a stall: the recording's clock is good to a few milliseconds.
        int nearStallEnds(const std::vector<int64_t>& moments) const {
            return int(std::count_if(moments.begin(), moments.end(), [&](int64_t ns) {
                return std::any_of(stalls.begin(), stalls.end(), [&](const Stall& s) {
                    return std::abs(double(s.endNs - ns)) <= 15e6;
                });
            }));
        }
    };

    CoreStalls() : stolenBefore(stolenMs()) {
        const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
        for (unsigned c = 0; c < cores; ++c)
            watchers.emplace_back([this, c] { watch(c); });
    }
    ~CoreStalls() { stop(); }

    static int64_t steadyNs() {
        timespec t{};
        clock_gettime(CLOCK_MONOTONIC, &t);
        return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
    }

    Figures stop() {
        if (watchers.empty()) return figures;
        stopping = true;
        for (std::thread& t : watchers)
            t.join();
        watchers.clear();
        figures.stolenMs = stolenMs() - stolenBefore;
        std::sort(figures.stalls.begin(), figures.stalls.end(),
                  [](const Stall& a, const Stall& b) { return a.endNs < b.endNs; });
        return figures;
    }

private:
    static double stolenMs() {
        std::ifstream stat("/proc/stat");
        std::string line;
        std::getline(stat, line); // "cpu", the sum over all cores
        std::istringstream fields(line);
        std::string name;
        long long user, nice, system, idle, iowait, irq, softirq, steal = 0;
        fields >> name >> user >> nice >> system >> idle >> iowait >> irq >> softirq >> steal;
        return double(steal) * 1000.0 / double(sysconf(_SC_CLK_TCK));
    }

    void watch(unsigned core) {
        cpu_set_t set;
        CPU_ZERO(&set);
        CPU_SET(core, &set);
        sched_param param{};
        param.sched_priority = 1;
        if (int e = pthread_setaffinity_np(pthread_self(), sizeof set, &set))
            std::fprintf(stderr, "core %u: cannot pin the watcher: %s\n", core, std::strerror(e));
        if (int e = pthread_setschedparam(pthread_self(), SCHED_FIFO, &param))
            std::fprintf(stderr, "core %u: watcher without real time: %s\n", core,
                         std::strerror(e));
        int64_t before = steadyNs();
        while (!stopping) {
            const timespec ms{0, 1000000};
            clock_nanosleep(CLOCK_MONOTONIC, 0, &ms, nullptr);
            const int64_t now = steadyNs();
            const double late = double(now - before) / 1e6 - 1;
            if (late >= 30) {
                std::lock_guard lock(mutex);
                figures.stalls.push_back({now, late});
            }
            before = now;
        }
    }

    const double stolenBefore;
    std::atomic<bool> stopping{false};
    std::mutex mutex;
    Figures figures;
    std::vector<std::thread> watchers;
};
