// Fuzzes opening and decoding an audio file of any format: any bytes must either open with a
// sane length and decode without overrunning it, or raise the player's error; never crash or
// hang.
#include "audio/decode/audiodecoder.h"
#include "audio/mediaplayer.h"
#include "platform/exception.h"

#include <QCoreApplication>
#include <QFile>
#include <cstddef>
#include <cstdint>
#include <unistd.h>
#include <vector>

namespace {
QString fuzzFile() {
    return QStringLiteral("/dev/shm/hufklang-fuzz-%1.mp3").arg(getpid());
}

// Reads the first seconds as a play would: never more than the length, an error only with a
// message.
void decodeStart(const QString& path) {
    QString cause;
    std::unique_ptr<AudioDecoder> decoder = AudioDecoder::open(path, cause);
    if (!decoder) return;
    const int64_t limit = (int64_t(decoder->lengthMs()) + 1) * AudioDecoder::outRate / 1000 + 1;
    std::vector<float> chunk(4096 * AudioDecoder::outChannels);
    int64_t frames = 0;
    for (int i = 0; i < 64; ++i) {
        const int got = decoder->read(chunk.data(), 4096);
        if (got < 0) {
            if (decoder->error().isEmpty()) __builtin_trap();
            return;
        }
        frames += got;
        if (frames > limit) __builtin_trap();
        if (got == 0 || decoder->finished()) return;
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    {
        QFile f(fuzzFile());
        if (!f.open(QIODevice::WriteOnly)) return 0;
        f.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    MediaPlayer player;
    player.FileName = fuzzFile();
    try {
        player.Open();
        if (player.DeviceID() == 0 || player.Length() < 0 || player.Position() != 0)
            __builtin_trap();
    } catch (const Exception& e) {
        if (player.DeviceID() != 0 || e.message().isEmpty()) __builtin_trap();
    }
    player.Close();
    decodeStart(fuzzFile());
    return 0;
}
