// The benchmarks' recorder at the sound server's monitor, started, or why not on stderr.
#pragma once

#include "support/recorder.h"

#include <chrono>
#include <cstdint>
#include <cstdio>

inline bool startRecording(Recorder& rec) {
    if (rec.start()) return true;
    std::fprintf(stderr, "parec records nothing\n");
    return false;
}

// The steady-clock time (ns) at which `frame` of the recording was played, to a few ms.
inline int64_t frameSteadyNs(const Recorder& rec, int64_t frame) {
    using namespace std::chrono;
    const int64_t now = duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
    return now - int64_t(Recorder::toMs(rec.now() - frame) * 1e6);
}
