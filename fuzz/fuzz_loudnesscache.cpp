// Fuzzes the loudness cache's reader: any bytes must read without a crash, and whatever it
// keeps must be a loudness a real file can have, which matching never raises past its cap.
#include "mixing/loudness.h"
#include "mixing/loudnesscache.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    // Entries name files that must exist to be kept: the starting inputs name this one.
    const QString present = QStringLiteral("/etc/hostname");
    const FileStamp stamp = FileStamp::of(present);
    LoudnessCache cache(QStringLiteral("/nonexistent/lautheit.dat"), bytes);
    for (const FileStamp& asked : {stamp, FileStamp{1000, 1700000000000}}) {
        const std::optional<Loudness> l = cache.find(present, asked);
        if (!l) continue;
        if (!LoudnessCache::plausible(*l)) __builtin_trap();
        const double gain = matchingGain(-5, *l);
        if (!std::isfinite(gain) || gain > maxMatchingGainDb) __builtin_trap();
    }
    return 0;
}
