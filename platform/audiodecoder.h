// One open MP3 file, decoded by libmpg123 and converted to the players' output format
// (44.1 kHz float stereo), cut at the file's exact gapless length.
#pragma once

#include <QString>
#include <SDL.h>
#include <mpg123.h>

#include <cstdint>
#include <memory>
#include <vector>

class Mp3Decoder {
public:
    static constexpr int outRate = 44100;
    static constexpr int outChannels = 2;

    // The opened file, or null with the German cause in `cause`.
    static std::unique_ptr<Mp3Decoder> open(const QString& path, QString& cause);
    ~Mp3Decoder();
    Mp3Decoder(const Mp3Decoder&) = delete;
    Mp3Decoder& operator=(const Mp3Decoder&) = delete;

    int lengthMs() const { return length; }
    // Up to `frames` output frames into `out`: 0 once the file's last frame was read, -1 when
    // the data cannot be decoded (error() tells why).
    int read(float* out, int frames);
    QString error() const { return failure; }
    // True once the file's last frame was read.
    bool finished() const { return produced >= outLength; }
    // Back to the file's first sample.
    bool rewind();

private:
    Mp3Decoder() = default;

    mpg123_handle* mh = nullptr;
    SDL_AudioStream* stream = nullptr;
    int length = 0;
    int64_t outLength = 0; // the whole file in output frames
    int64_t produced = 0;
    bool started = false;
    bool decoderDone = false;
    QString failure;
    std::vector<float> decodeBuffer = std::vector<float>(4608);
};
