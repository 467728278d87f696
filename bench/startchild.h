// What the start-up benchmarks share: one clock for parent and child, and the child, a program
// of its own built from the player's libraries alone, that shows the window as the player does
// and prints that clock once it is on screen.
#pragma once

#include "measure.h"

#include <QCoreApplication>
#include <QProcess>
#include <QString>
#include <QWidget>
#include <QWindow>

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <functional>
#include <vector>

inline int64_t monotonicNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// In a child: shows `window`, turns the event loop until it is on screen and once more, and
// prints the clock.
inline int showAndPrintClock(QWidget& window) {
    window.show();
    while (!window.windowHandle() || !window.windowHandle()->isExposed())
        QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    std::printf("%lld\n", static_cast<long long>(monotonicNs()));
    return 0;
}

// Process start to window shown over five starts on `folder`, the median in ms, -1 when a start
// failed; `beforeEach` prepares the folder for each one. `program` is the child beside the
// benchmarks.
inline double medianStartMs(const QString& folder, const std::function<void()>& beforeEach = {},
                            const QString& program = "startchild") {
    const QString child = QCoreApplication::applicationDirPath() + "/" + program;
    std::vector<double> runs;
    for (int i = 0; i < 5; ++i) {
        if (beforeEach) beforeEach();
        QProcess start;
        const int64_t before = monotonicNs();
        start.start(child, {folder});
        if (!start.waitForFinished(60000) || start.exitCode() != 0) {
            std::fprintf(stderr, "start-up child failed: %s\n",
                         start.readAllStandardError().constData());
            return -1;
        }
        runs.push_back(double(start.readAllStandardOutput().trimmed().toLongLong() - before) / 1e6);
    }
    return median(runs);
}
