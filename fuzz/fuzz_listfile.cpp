// Fuzzes the list-file reader: any bytes must read without a crash, and what was read must
// come back unchanged from its own written form.
#include "playlists/listfile.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QStringList entries = parseListFile(bytes);
    // Entries never hold line ends or NUL bytes, so writing and reading again is lossless.
    for (const QString& entry : entries)
        if (entry.contains('\r') || entry.contains('\n') || entry.contains(QChar(0)))
            __builtin_trap();
    if (parseListFile(formatListFile(entries)) != entries) __builtin_trap();
    return 0;
}
