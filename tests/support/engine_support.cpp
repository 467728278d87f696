// Busy loops, a second null sink and its recording, and the sound server's streams.
#include "support/engine_support.h"

#include "support/suitesink.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

BusyLoops::BusyLoops() {
    for (unsigned i = 0; i < std::max(1u, std::thread::hardware_concurrency()); ++i)
        threads.emplace_back([this] {
            volatile unsigned long spin = 0;
            while (!stopping.load(std::memory_order_relaxed))
                spin = spin + 1;
        });
}

BusyLoops::~BusyLoops() {
    stopping = true;
    for (std::thread& t : threads)
        t.join();
}

namespace {
QString pactlOutput(const QStringList& args, bool* ok = nullptr) {
    QString out;
    const bool done = pactl(args, &out);
    if (ok) *ok = done;
    return out;
}
} // namespace

ExtraSink::ExtraSink(const QString& name, const QString& description) {
    bool ok = false;
    // Quoted twice, for the module's arguments and for the property list: "Null Output".
    const QString shown = description.isEmpty() ? name : description;
    const QString id = pactlOutput({"load-module", "module-null-sink", "sink_name=" + name,
                                    "sink_properties='device.description=\"" + shown + "\"'",
                                    "rate=44100", "channels=2", "norewinds=1"},
                                   &ok);
    if (ok) module = id.toInt();
}

ExtraSink::~ExtraSink() {
    unload();
}

void ExtraSink::unload() {
    if (module < 0) return;
    pactlOutput({"unload-module", QString::number(module)});
    module = -1;
}

MonitorRecorder::MonitorRecorder(const QString& sink) : source(sink + ".monitor") {}

MonitorRecorder::~MonitorRecorder() {
    parec.kill();
    parec.waitForFinished(2000);
}

bool MonitorRecorder::start() {
    parec.start("parec", {"-d", source, "--raw", "--format=s16le", "--rate=44100", "--channels=2",
                          "--latency-msec=20"});
    return parec.waitForStarted(5000);
}

Recording MonitorRecorder::recording() {
    parec.kill();
    parec.waitForFinished(2000);
    return snapshot();
}

Recording MonitorRecorder::snapshot() {
    raw += parec.readAllStandardOutput();
    const auto* s = reinterpret_cast<const int16_t*>(raw.constData());
    std::vector<float> mono(size_t(raw.size() / 4));
    for (size_t i = 0; i < mono.size(); ++i)
        mono[i] = float((int(s[2 * i]) + int(s[2 * i + 1])) / 65536.0);
    return Recording(std::move(mono));
}

int soundServerStreams() {
    QString sink;
    for (const QString& line : pactlOutput({"list", "short", "sinks"}).split('\n'))
        if (line.section('\t', 1, 1) == SuiteSink::current()) sink = line.section('\t', 0, 0);
    int streams = 0;
    for (const QString& line : pactlOutput({"list", "short", "sink-inputs"}).split('\n'))
        if (!sink.isEmpty() && line.section('\t', 1, 1) == sink) ++streams;
    return streams;
}

pid_t privateServerPid() {
    const QString server = QString::fromUtf8(qgetenv("PULSE_SERVER"));
    if (!server.startsWith("unix:")) return 0;
    QDir runtime = QFileInfo(server.mid(5)).dir(); // <runtime>/pulse
    QFile pid(runtime.filePath("pid"));
    if (!pid.open(QIODevice::ReadOnly)) return 0;
    return pid_t(pid.readAll().trimmed().toLongLong());
}
