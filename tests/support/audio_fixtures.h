// MP3 tone fixtures made at test time with sox and lame, cached per process by their
// parameters, with the exact number of samples each one decodes to.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

enum class Encoding { Cbr, Vbr, Abr };

struct ToneSpec {
    double frequency = 440; // Hz
    int durationMs = 1000;  // length of the source tone
    int sampleRate = 44100; // 32000, 44100 or 48000
    int channels = 2;       // 1 or 2
    Encoding encoding = Encoding::Cbr;
    bool lameTag = true;    // false: lame -t, no Info/LAME tag, so no gapless data
    double amplitude = 0.5; // peak of the sine, 0..1
    int bitrate = 128;      // kbit/s for CBR and ABR
};

struct ToneFile {
    QString path;
    int64_t samples = 0; // frames per channel the file decodes to (gapless)
    int sampleRate = 0;
    int channels = 0;
    // Length in whole milliseconds, as the player reports it.
    int lengthMs() const { return int(samples * 1000 / sampleRate); }
};

// The tone as MP3. With the tag the file decodes to exactly the source's samples
// (durationMs * sampleRate / 1000); without it, to every MPEG frame's full 1152 samples.
// Fails the running test (qFatal) when sox or lame fail.
ToneFile toneFile(const ToneSpec& spec);
// The plain tone most tests want: 44.1 kHz stereo CBR with the tag, amplitude 0.5.
ToneFile tone(double frequency, int durationMs);
// The same at another amplitude, rate or channel count.
ToneFile tone(double frequency, int durationMs, double amplitude, int sampleRate = 44100,
              int channels = 2);

// A file named .mp3 whose frames were overwritten with noise after the first bytes: no MPEG
// frame can be found in it.
QString corruptMp3File();
// A text file named .mp3.
QString notMp3File();
// Several tone files concatenated frame by frame into one long untagged stream of
// `copies` times the tone (for long-file measurements without long encoding runs).
ToneFile repeatedToneFile(const ToneSpec& spec, int copies);

// Writes a 44.1 kHz stereo 16-bit WAV file with the samples of `mono` on both channels; fails
// the running test (qFatal) where it cannot.
void writeWav(const QString& path, const std::vector<int16_t>& mono);

// Runs a fixture tool (sox, lame, flac, ...); fails the running test (qFatal) when it fails.
void runTool(const QString& program, const QStringList& args);

// The per-process folder that holds every fixture.
QString fixtureFolder();
