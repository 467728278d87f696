// Fuzzes the remote's message parser: any text a page sends is judged without a crash, and
// whatever it hands on is a known command, a volume from 0 to 1, a number the program could
// have sent or a proof of 64 lower-case hex digits (or none).
#include "remote/remotemessages.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray message(reinterpret_cast<const char*>(data), qsizetype(size));
    const RemoteParse parse = parseRemoteMessage(message);
    if (parse.request.has_value() != parse.refusal.isEmpty()) __builtin_trap();
    if (!parse.request) return 0;
    const RemoteRequest& r = *parse.request;
    if (size > size_t(remoteMaxBytes)) __builtin_trap();
    switch (r.kind) {
    case RemoteRequest::Kind::Hello:
        if (!r.proof.isEmpty() && r.proof.size() != 64) __builtin_trap();
        for (const char c : r.proof)
            if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) __builtin_trap();
        break;
    case RemoteRequest::Kind::Command:
        if (size_t(r.command) >= commandRows.size() || r.seen < 0) __builtin_trap();
        break;
    case RemoteRequest::Kind::Volume:
        if (!(r.fraction >= 0 && r.fraction <= 1) || r.seen < 0) __builtin_trap();
        break;
    case RemoteRequest::Kind::Alive:
        if (r.seen < 0) __builtin_trap();
        break;
    }
    return 0;
}
