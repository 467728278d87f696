// A clock that a test moves, and the player outputs that run on it. Each output mixes exactly as
// its SDL twin does (voices, gain ramps, fades, the limiter), one period at a time. Before each
// period come a pass of the decoder thread, the players' posted events (notices, starts, ends)
// and another pass for what those handlers started: a machine whose decoder and GUI threads
// each answer within a period. What each output mixed is kept, frame by frame, for the test to
// read. No device, no thread, no waiting.
#pragma once

#include "audio/audiooutput.h"

#include <cstdint>
#include <memory>
#include <vector>

class OfflineClock {
public:
    // The output of a MediaPlayer made with this clock.
    std::shared_ptr<AudioOutput> makeOutput(AudioOutput::Listener listener);

    // Moves the clock on: every output mixes each of its periods that begins before then.
    void advance(int64_t frames);
    void advanceMs(int ms) { advance(int64_t(ms) * AudioOutput::rate / 1000); }
    int64_t now() const { return clock; }

    // What output `index` (in the order they were made) mixed, stereo interleaved, from the
    // clock's frame 0 on (silence before it was made).
    const std::vector<float>& mixed(int index) const { return outputs.at(size_t(index)).sound; }
    // Kept unless turned off, as a long run would hold every frame; from then on nothing is kept.
    void keepMixed(bool on) { keep = on; }

private:
    struct Pulled {
        std::weak_ptr<AudioOutput> output;
        int64_t at = 0; // the frame its next period begins at
        std::vector<float> sound;
    };
    std::vector<Pulled> outputs;
    int64_t clock = 0;
    bool keep = true;
    std::vector<float> scratch; // what is mixed while nothing is kept
};
