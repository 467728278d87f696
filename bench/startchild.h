// What the start-up benchmarks share: one clock for parent and child, and the child that shows
// the window as the program does and prints that clock once it is on screen.
#pragma once

#include "app/musik.h"
#include "platform/application.h"

#include <QString>
#include <QWindow>

#include <cstdint>
#include <cstdio>
#include <ctime>

inline int64_t monotonicNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

inline int runShownWindowChild(int argc, char** argv, const QString& folder) {
    Application app(argc, argv);
    Application::setExeName(folder + "/hufklang");
    TfrmMusik frm;
    frm.show();
    while (!frm.windowHandle() || !frm.windowHandle()->isExposed())
        Application::ProcessMessages();
    Application::ProcessMessages();
    std::printf("%lld\n", static_cast<long long>(monotonicNs()));
    return 0;
}
