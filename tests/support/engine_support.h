// What the engine's suites need beyond the shared support: busy loops that load every core, a
// second null sink on the test's sound server with a recording of its monitor, the server's
// list of our streams, and the server's process.
#pragma once

#include "support/recorder.h"

#include <QProcess>
#include <QString>
#include <atomic>
#include <memory>
#include <sys/types.h>
#include <thread>
#include <vector>

// Spins one thread per core until destroyed, so a failing check cannot leave them running.
class BusyLoops {
public:
    BusyLoops();
    ~BusyLoops();

private:
    std::atomic<bool> stopping{false};
    std::vector<std::thread> threads;
};

// A null sink `name` on the running sound server while the object lives, or until unload();
// the sound system lists it by `description`, by default its name.
class ExtraSink {
public:
    explicit ExtraSink(const QString& name, const QString& description = {});
    ~ExtraSink();
    bool loaded() const { return module >= 0; }
    void unload();

private:
    int module = -1;
};

// Records a sink's monitor from start() on; recording() stops and returns it (mono).
class MonitorRecorder {
public:
    explicit MonitorRecorder(const QString& sink);
    ~MonitorRecorder();
    bool start();
    Recording recording();
    // What arrived so far, while the recording goes on; its size marks the present moment
    // to within the monitor's latency (20 ms) and the last turn of the event loop.
    Recording snapshot();

private:
    QString source;
    QProcess parec;
    QByteArray raw;
};

// Playback streams on the sink the process plays on, from any client of the sound server.
int soundServerStreams();
// The process of the sound server that PULSE_SERVER points at (a suite's own), or 0.
pid_t privateServerPid();
