// Fuzzes opening an MP3 file: any bytes must either open with a sane length or raise the
// player's error, never crash or hang.
#include "platform/exception.h"
#include "platform/mediaplayer.h"

#include <QCoreApplication>
#include <QFile>
#include <cstddef>
#include <cstdint>
#include <unistd.h>

namespace {
QString fuzzFile() {
    return QStringLiteral("/dev/shm/hufklang-fuzz-%1.mp3").arg(getpid());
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
    return 0;
}
