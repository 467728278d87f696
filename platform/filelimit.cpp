// RLIMIT_NOFILE and /proc/self/fd on Linux; elsewhere nothing to tell.
#include "platform/filelimit.h"

#include "platform/log.h"

#if defined(__linux__)
#include <dirent.h>
#include <sys/resource.h>
#endif

#include <climits>

int raiseFileLimit() {
#if defined(__linux__)
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return -1;
    if (limit.rlim_cur < limit.rlim_max) {
        const rlim_t before = limit.rlim_cur;
        limit.rlim_cur = limit.rlim_max;
        if (setrlimit(RLIMIT_NOFILE, &limit) != 0)
            qCWarning(lcFiles).noquote()
                << "Die Grenze für offene Dateien bleibt bei" << qulonglong(before);
    }
    return fileLimit();
#else
    return -1;
#endif
}

int fileLimit() {
#if defined(__linux__)
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return -1;
    return limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur > rlim_t(INT_MAX)
               ? INT_MAX
               : int(limit.rlim_cur);
#else
    return -1;
#endif
}

int openFileCount() {
#if defined(__linux__)
    DIR* dir = opendir("/proc/self/fd");
    if (!dir) return -1;
    int count = 0;
    while (const dirent* entry = readdir(dir))
        if (entry->d_name[0] != '.') ++count;
    closedir(dir);
    // The listing's own descriptor.
    return count - 1;
#else
    return -1;
#endif
}
