// What the benchmarks share: the middle and the largest of a set of timings (-1 for none), the
// processor time this program and the programs it started have used, and mpg123's as the yardstick.
#pragma once

#include <QProcess>
#include <QStringList>

#include <algorithm>
#include <ctime>
#include <sys/resource.h>
#include <vector>

inline double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? -1 : v[v.size() / 2];
}

inline double maximum(const std::vector<double>& v) {
    return v.empty() ? -1 : *std::max_element(v.begin(), v.end());
}

inline double processCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// Of the child processes that have ended and been waited for.
inline double childrenCpuSeconds() {
    rusage ru{};
    getrusage(RUSAGE_CHILDREN, &ru);
    return double(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
           double(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

// Processor seconds `mpg123 -o pulse` takes to play `mp3` (at most `ms` of it), waiting as long
// as that takes.
inline double mpg123CpuSeconds(const QString& mp3, int ms) {
    const double start = childrenCpuSeconds();
    QProcess mpg123;
    const int frames = int(int64_t(ms) * 44100 / 1000 / 1152);
    mpg123.start("mpg123", {"-q", "-o", "pulse", "-n", QString::number(frames), mp3});
    mpg123.waitForFinished(ms + 20000);
    return childrenCpuSeconds() - start;
}
