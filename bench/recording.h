// The benchmarks' recorder at the sound server's monitor, started, or why not on stderr.
#pragma once

#include "support/recorder.h"

#include <cstdio>

inline bool startRecording(Recorder& rec) {
    if (rec.start()) return true;
    std::fprintf(stderr, "parec records nothing\n");
    return false;
}
