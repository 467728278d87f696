// One open audio file, decoded and converted to the players' output format (44.1 kHz float
// stereo), cut at the file's exact gapless length. The format is found from the content.
#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class AudioDecoder {
public:
    static constexpr int outRate = 44100;
    static constexpr int outChannels = 2;

    // Exact: lengthMs() is exact at once, which can mean reading a whole file that has no
    // length tag. Quick: such a file opens at once with an estimated length, and
    // exactLengthJob() finds the exact one.
    enum class LengthMode { Exact, Quick };

    // The opened file, or null with the German cause in `cause`.
    static std::unique_ptr<AudioDecoder> open(const QString& path, QString& cause);
    static std::unique_ptr<AudioDecoder> open(const QString& path, QString& cause, LengthMode mode);
    // True when the file's content calls for FFmpeg (M4A, FLAC, Ogg but Vorbis and Opus): the
    // choice open() makes, from the file's first bytes alone. Any thread.
    static bool needsFfmpeg(const QString& path);
    virtual ~AudioDecoder() = default;

    virtual int lengthMs() const = 0;
    // Up to `frames` output frames into `out`: 0 once the file's last frame was read, -1 when
    // the data cannot be decoded (error() tells why).
    virtual int read(float* out, int frames) = 0;
    virtual QString error() const = 0;
    // True once the file's last frame was read.
    virtual bool finished() const = 0;
    // Back to the file's first sample.
    virtual bool rewind() = 0;
    // Straight to output frame `frame` without decoding what lies before, where the format
    // allows it: within a few frames of the place (a long MP3 is placed by its average frame
    // size). False when it cannot: the decoder is then where it was.
    virtual bool seekTo(int64_t frame) {
        (void)frame;
        return false;
    }
    // After a Quick open whose length is an estimate: a job for any thread that reads the
    // file once and returns its exact length in milliseconds (-1 when it cannot). Empty when
    // lengthMs() is exact.
    virtual std::function<int()> exactLengthJob() { return {}; }
};
