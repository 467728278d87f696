// Fuzzes the OSC path from a datagram to the command layer: any bytes are judged without a
// crash, and whatever is handed on is a known command, a volume from 0 to 1 or a port that
// exists.
#include "osc/oscinbox.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static OscInbox inbox({[](Command c) {
                               if (size_t(c) >= commandRows.size()) __builtin_trap();
                           },
                           [](VolumeOf, double fraction) {
                               if (!(fraction >= 0 && fraction <= 1)) __builtin_trap();
                           },
                           [](const QHostAddress& address, quint16 port) {
                               if (port == 0 || !address.isLoopback()) __builtin_trap();
                           }});
    const QByteArray datagram(reinterpret_cast<const char*>(data), qsizetype(size));
    // A sender of 127.0.0.0/8 after the input's length, so that the limits kept per sender fill
    // and are pruned.
    inbox.take(datagram, QHostAddress(quint32(0x7f000000u | (size & 0xffffffu))), 9000, 0);
    // The same request, whether judged through the inbox or parsed on its own.
    const OscParse parse = parseOscDatagram(datagram);
    if (parse.request.has_value() != parse.refusal.isEmpty()) __builtin_trap();
    return 0;
}
