// Fuzzes the list-file reader: any bytes must read without a crash, what was read must come
// back unchanged from its own written form, and a file already written in that form (CR LF
// after every line, no byte order mark) must come back byte for byte, whatever bytes its names
// hold.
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
    const QByteArray written = formatListFile(entries);
    if (parseListFile(written) != entries) __builtin_trap();
    const bool crLfOnly = !bytes.contains('\0') && !bytes.startsWith("\xEF\xBB\xBF") &&
                          (bytes.isEmpty() || bytes.endsWith("\r\n")) &&
                          bytes.count('\r') == bytes.count("\r\n") &&
                          bytes.count('\n') == bytes.count("\r\n");
    if (crLfOnly && written != bytes) __builtin_trap();
    return 0;
}
