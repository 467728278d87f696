// libsndfile, loaded at run time beside the shown window or by the first file it opens: a start
// never pays for it and the half-dozen codec libraries it brings.
#pragma once

#include <sndfile.h>

// Every libsndfile function the program calls.
#define SNDFILE_FUNCTIONS(F)                                                                       \
    F(sf_open)                                                                                     \
    F(sf_close)                                                                                    \
    F(sf_command)                                                                                  \
    F(sf_error)                                                                                    \
    F(sf_strerror)                                                                                 \
    F(sf_readf_float)                                                                              \
    F(sf_seek)

struct SndfileApi {
#define SNDFILE_POINTER(name) decltype(&::name) name = nullptr;
    SNDFILE_FUNCTIONS(SNDFILE_POINTER)
#undef SNDFILE_POINTER
};

// The functions, loaded by the first call (a few milliseconds): off the GUI thread. Null when
// the library cannot be loaded; the reason is logged once. Any thread.
const SndfileApi* sndfile();
