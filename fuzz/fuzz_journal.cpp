// Fuzzes the journal's reader: any bytes must read without a crash, and an entry it accepts
// (whatever paths it names: a pipe, a device, a name of kilobytes) reads back the same once
// written again.
#include "resume/journal.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    QString why;
    const std::optional<JournalEntry> entry = decodeJournal(bytes, why);
    if (!entry) return 0;
    const QByteArray again = encodeJournal(*entry);
    if (again.size() > maxJournalBytes) return 0; // names that grew by their encoding
    const std::optional<JournalEntry> reread = decodeJournal(again, why);
    if (!reread || !(*reread == *entry)) __builtin_trap();
    return 0;
}
