// What the decoders behind AudioDecoder::open share: conversion of the file's own frames to
// the output format, the cut at the exact length, and one wording for data that cannot be read.
#pragma once

#include "audio/decode/audiodecoder.h"

#include <QString>
#include <SDL.h>

#include <cstdint>
#include <memory>
#include <vector>

// One wording for every format, at Open and during a play.
QString noAudioCause();
QString damagedMessage(const QString& detail);
// The same when the library that reads the format (`reader`) cannot be loaded.
QString missingReaderCause(const char* reader);

// A decoder that hands out the file's frames at their own rate (mono or stereo) and leaves
// conversion, the exact cut and rewinding to this class.
class ConvertingDecoder : public AudioDecoder {
public:
    ~ConvertingDecoder() override;

    int lengthMs() const final { return length; }
    int read(float* out, int frames) final;
    QString error() const final { return failure; }
    bool finished() const final { return produced >= outLength; }
    bool rewind() final;
    bool seekTo(int64_t frame) final;

protected:
    ConvertingDecoder() = default;
    ConvertingDecoder(const ConvertingDecoder&) = delete;
    ConvertingDecoder& operator=(const ConvertingDecoder&) = delete;

    // The file's rate, channel count (1 or 2) and exact length in its own frames (an estimate
    // when not `exact`: then it plays to where its data ends); false with the cause when no
    // conversion to the output format can be set up.
    bool setSource(int rate, int channels, int64_t frames, QString& cause, bool exact = true);

    enum class Step { More, End, Failed };
    // The file's next frames, interleaved at its own rate and channel count, into `pcm`
    // (replacing what it held, possibly nothing); Failed sets `failure`.
    virtual Step decode(std::vector<float>& pcm) = 0;
    // Back to the file's first sample.
    virtual bool seekStart() = 0;
    // To the file's own frame `frame`; false where the format has no quick way there.
    virtual bool seekSource(int64_t frame) {
        (void)frame;
        return false;
    }

    QString failure;

private:
    bool put(const float* data, int bytes);
    void endOfSource();

    SDL_AudioStream* stream = nullptr;
    int sourceRate = 0;
    int sourceChannels = 0;
    int length = 0;
    int64_t fullLength = 0; // the whole file in output frames
    int64_t outLength = 0;  // the same, or less where the data ended early
    int64_t produced = 0;
    int64_t sourceFrames = 0; // decoded so far in this play
    bool started = false;
    bool sourceDone = false;
    std::vector<float> pcm;
};

// The decoders, one per library; each fails with the cause in `cause`. The first FFmpeg open
// loads FFmpeg unless it was preloaded.
std::unique_ptr<AudioDecoder> openMp3(const QString& path, QString& cause,
                                      AudioDecoder::LengthMode mode);
std::unique_ptr<AudioDecoder> openSndfile(const QString& path, QString& cause);
std::unique_ptr<AudioDecoder> openFfmpeg(const QString& path, QString& cause);

// Frames at `rate` of an M4A file's audio track, without the encoder's delay and padding, or
// -1 when its boxes do not tell.
int64_t mp4ExactFrames(const QString& path, int rate);
