// Fuzzes the settings-file reader: any bytes must read without a crash, and a value written
// must read back unchanged from the written file.
#include "platform/profilefile.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    ProfileFile ini(QStringLiteral("/nonexistent/fuzz.INI"), bytes);
    for (const char* key : {"Eroeffnung", "Volumen1", "HintergrundFileName"}) {
        ini.ReadString("Musik", key, "x");
        ini.ReadInteger("Musik", key, 100);
    }
    // A name's bytes come back exactly, also those that are not UTF-8.
    const QByteArray name = "/musik/Caf\xe9 \x84live\x93.mp3";
    ini.WriteString("Musik", "Sieger", name);
    ini.WriteInteger("Musik", "Volumen2", 640);
    const ProfileFile again(QStringLiteral("/nonexistent/fuzz.INI"), ini.bytes());
    if (again.ReadString("Musik", "Sieger", {}) != name ||
        again.ReadInteger("Musik", "Volumen2", 0) != 640)
        __builtin_trap();
    return 0;
}
