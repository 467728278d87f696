// Fuzzes the settings-file reader: any bytes must read without a crash, a value written must
// read back unchanged from the written file, and no value written can add a line of its own.
#include "platform/exception.h"
#include "platform/profilefile.h"
#include "vocabulary/options.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    ProfileFile ini(QStringLiteral("/nonexistent/fuzz.INI"), bytes);
    for (const char* key : {"Eroeffnung", "Volumen1", "HintergrundFileName"}) {
        ini.ReadString("Musik", key, "x");
        ini.ReadInteger("Musik", key, 100);
    }
    // Whatever the file says, a loudness target is off or a finite number within its range.
    const Options options = readOptions(ini);
    for (const std::optional<double>& lufs : {options.loudnessSingles, options.loudnessMusic})
        if (lufs && !(*lufs >= Options::minLoudness && *lufs <= Options::maxLoudness))
            __builtin_trap();
    // A name's bytes come back exactly, also those that are not UTF-8.
    const QByteArray name = "/musik/Caf\xe9 \x84live\x93.mp3";
    ini.WriteString("Musik", "Sieger", name);
    ini.WriteInteger("Musik", "Volumen2", 640);
    // The input itself as a value (a device name pasted from anywhere): refused exactly when
    // it would not stay on its line.
    const QByteArray value = bytes.left(256);
    try {
        ini.WriteString("Musik", "AusgabeMusik", value);
        if (!ProfileFile::fitsOnALine(value)) __builtin_trap();
    } catch (const Exception&) {
        if (ProfileFile::fitsOnALine(value)) __builtin_trap();
    }
    const ProfileFile again(QStringLiteral("/nonexistent/fuzz.INI"), ini.bytes());
    if (again.ReadString("Musik", "Sieger", {}) != name ||
        again.ReadInteger("Musik", "Volumen2", 0) != 640 || again.bytes() != ini.bytes())
        __builtin_trap();
    return 0;
}
