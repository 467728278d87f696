// Loads libsndfile by its major version and resolves the functions the program calls.
#include "audio/decode/sndfileloader.h"

#include "audio/runtimelibrary.h"

namespace {
SndfileApi table; // filled once and never changed again, so readers need no lock

// libsndfile.so.1 here, sndfile.dll on Windows, where QLibrary leaves the version out. Never
// destroyed: a thread may still be loading it while the program ends.
RuntimeLibrary& library() {
    static auto* sndfile =
        new RuntimeLibrary(QStringLiteral("sndfile"), 1, "libsndfile", [](QLibrary& loaded) {
#define SNDFILE_RESOLVE(name) &&RUNTIME_RESOLVE(table, loaded, name)
            return true SNDFILE_FUNCTIONS(SNDFILE_RESOLVE);
#undef SNDFILE_RESOLVE
        });
    return *sndfile;
}
} // namespace

const SndfileApi* sndfile() {
    return library().load() ? &table : nullptr;
}
