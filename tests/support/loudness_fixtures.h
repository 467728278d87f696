// Loudness fixtures made at test time: stereo sine tones at a chosen loudness, one whose gain
// to a loud target would clip, and the loudness and peak of what the sound server played.
#pragma once

#include "support/audio_fixtures.h"

#include <cstdint>

class Recording;

// A 1 kHz stereo sine made with sox at `lufs` (its loudness equals its peak in dBFS), as MP3.
ToneFile loudnessTone(double lufs, int durationMs);
// A quiet 1 kHz tone (-30 LUFS) with a short burst peaking at about -6 dBFS every second:
// brought to a loud target by loudness alone, its bursts would clip.
ToneFile burstTone(int durationMs);
// A stereo MP3 of digital silence.
ToneFile silentFile(int durationMs);

// Loudness (LUFS) of the recording within [from, to) (at least 400 ms), heard on both channels
// as the monitor's mono mix of identical channels: the median of its momentary loudness, 400 ms
// windows 100 ms apart, so that a dropout of a starved machine does not pass for a wrong level.
double recordedLoudness(const Recording& r, int64_t from, int64_t to);
// The largest sample magnitude within [from, to), in dBFS.
double recordedPeakDb(const Recording& r, int64_t from, int64_t to);
