// Tone fixtures in every format the players decode besides MP3, made at test time with sox,
// flac, oggenc, opusenc and FFmpeg's AAC encoder, with the exact number of samples each
// decodes to; and damaged, truncated or renamed copies of any fixture.
#pragma once

#include "support/audio_fixtures.h"

#include <QList>
#include <QString>

enum class Format { Mp3, Wav16, Wav24, Wav32, WavFloat, Flac, Vorbis, Opus, M4a };

struct FormatTone {
    Format format = Format::Wav16;
    double frequency = 440;
    int durationMs = 700;
    int sampleRate = 44100;
    int channels = 2;
    double amplitude = 0.5;
    int extraSamples = 0; // added to the whole milliseconds, so lengths need not be round
    bool noise = false;   // pink noise under the tone: realistic sizes for damage fixtures
};

// The tone in the format. `samples` and `sampleRate` are what the decoder gives: the source's
// samples, except Opus, which always decodes at 48 kHz.
ToneFile formatFile(const FormatTone& wanted);
// "wav16", "flac", ... for row names and file names.
QString formatName(Format format);
// Every format, MP3 included.
QList<Format> allFormats();

// A file of `channels` channels (WAV order) with the tone on `toneChannel` only, silence on the
// rest, in a format that carries that many channels (WAV, FLAC or Vorbis).
QString multichannelFile(Format format, int channels, int toneChannel, double frequency);

// Copies in the fixture folder: under another name; cut after `fraction` of its bytes; with
// `bytes` bytes from the middle overwritten by zeros or by noise.
QString renamedCopy(const QString& path, const QString& name);
QString truncatedCopy(const QString& path, double fraction);
QString damagedCopy(const QString& path, qint64 bytes, bool zeros);
