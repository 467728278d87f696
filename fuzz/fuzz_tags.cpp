// Fuzzes the tag reader: any bytes, read as an MP3 and as any other format, must give a title
// and tags the operator can read: no NUL, no padding around them, never a crash or a hang.
#include "audio/tags.h"

#include <QFile>
#include <cstddef>
#include <cstdint>
#include <unistd.h>

namespace {
bool clean(const QString& text) {
    return !text.contains(QChar(0)) && text == text.trimmed();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    for (const char* suffix : {"mp3", "ogg"}) {
        const QString path = QStringLiteral("/dev/shm/hufklang-fuzz-tags-%1.%2")
                                 .arg(getpid())
                                 .arg(QLatin1String(suffix));
        {
            QFile f(path);
            if (!f.open(QIODevice::WriteOnly)) return 0;
            f.write(reinterpret_cast<const char*>(data), qint64(size));
        }
        const Tags tags = readTags(path);
        if (tags.title.isEmpty() || !clean(tags.title) || !clean(tags.artist) ||
            !clean(tags.composer))
            __builtin_trap();
        QFile::remove(path);
    }
    return 0;
}
