// OSC through the real window on loopback: an OSC start to the slot's first sample at the
// sound server's monitor (20 times), how long a flood of 10,000 datagrams in a second (half
// malformed) holds up the event loop and how soon a start after it sounds, a slot's start to
// its "spielt 1" at a subscriber, and the bytes a flood of abonnieren sends to the port it names.
#include "app/musik.h"
#include "audio/mediaplayer.h"
#include "eventloop.h"
#include "measure.h"
#include "recording.h"
#include "support/audio_fixtures.h"
#include "support/oscsurface.h"
#include "windowbench.h"

#include <QEventLoop>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {
const QByteArray startSieger = "/hufklang/einzeltitel/3/start";
const QByteArray stopSingles = "/hufklang/einzeltitel/stop";

// From an OSC start sent now to the first sound heard; -1 if none within 2 s.
double toSound(Recorder& rec, OscSurface& surface, quint16 port) {
    const int64_t before = rec.now();
    surface.send(port, startSieger, {});
    const int64_t until = rec.now() + Recorder::toFrames(400);
    if (!runUntil([&] { return rec.frames() > until; }, 10000)) return -1;
    const int64_t onset = rec.recording().onset(before);
    return onset < 0 ? -1 : Recorder::toMs(onset - before);
}

// Sends `count` datagrams within `ms` from a thread of its own, every second one malformed, or
// each one `only` where that is given.
void flood(quint16 port, int count, int ms, const QByteArray& only = {}) {
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::vector<QByteArray> valid;
    for (int i = 0; i < 100; ++i)
        valid.push_back(oscMessage("/hufklang/einzeltitel/volumen", {float(500 + i) / 1000}));
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < count; ++i) {
        const QByteArray d = !only.isEmpty() ? only
                             : i % 2         ? QByteArray("kaputt ") + QByteArray::number(i)
                                             : valid[size_t(i / 2) % valid.size()];
        ::sendto(fd, d.constData(), size_t(d.size()), 0, reinterpret_cast<sockaddr*>(&to),
                 sizeof to);
        if (i % 10 == 9)
            std::this_thread::sleep_until(
                start + std::chrono::microseconds(int64_t(i + 1) * ms * 1000 / count));
    }
    ::close(fd);
}
} // namespace

int main(int argc, char** argv) {
    Application app(argc, argv);
    WindowBench bench;
    if (!bench.record()) return 1;
    Recorder& rec = bench.rec;
    const ToneFile file = halfMinuteTone(1000);
    const quint16 port = freeUdpPort();
    const auto mainWindow = bench.showWindow(
        fanfareAtFullVolume(file) + "OSC=1\r\nOSCPort=" + QByteArray::number(port) + "\r\n");
    TfrmMusik& frm = *mainWindow;
    OscSurface surface;

    std::vector<double> latencies;
    for (int i = 0; i < 20; ++i) {
        const double ms = toSound(rec, surface, port);
        if (ms >= 0) latencies.push_back(ms);
        surface.send(port, stopSingles, {});
        QTest::qWait(450); // past the guard against double presses
    }

    // The subscriber sees a start the window made.
    std::vector<double> feedback;
    surface.send(port, "/hufklang/abonnieren", {});
    QTest::qWait(200);
    for (int i = 0; i < 20; ++i) {
        surface.forget();
        const qint64 clicked = surface.clock.elapsed();
        QTest::mouseClick(frm.btnPlaySieger, Qt::LeftButton);
        const QByteArray spielt = "/hufklang/einzeltitel/3/spielt";
        if (runUntil([&] { return surface.firstArrival(spielt, "i 1") >= 0; }, 1000))
            feedback.push_back(double(surface.firstArrival(spielt, "i 1") - clicked));
        QTest::mouseClick(frm.btnStopSiegerf, Qt::LeftButton);
        QTest::qWait(150);
    }

    // The event loop's longest turn while the load comes in, and in a quiet second before it
    // as the yardstick.
    const auto aSecond = [] { std::this_thread::sleep_for(std::chrono::seconds(1)); };
    const Turns quiet = longestTurn(aSecond, 5000);
    const Turns flooded = longestTurn([port] { flood(port, 10000, 1000); }, 5000);
    const double afterFlood = toSound(rec, surface, port);

    // abonnieren as a reflector: 20,000 a second naming another port, as someone would send
    // who forges that port's address; what reaches the port in those two seconds.
    OscSurface aimedAt;
    const QByteArray forged = oscMessage("/hufklang/abonnieren", {int(aimedAt.port())});
    const qint64 forgedBytes = qint64(forged.size()) * 40000;
    longestTurn([port, &forged] { flood(port, 40000, 2000, forged); }, 5000);
    runUntil([] { return false; }, 200);
    const double reflected = double(aimedAt.receivedBytes);

    if (latencies.size() < 20) {
        std::fprintf(stderr, "too few onsets heard: %zu\n", latencies.size());
        return 1;
    }
    std::printf("RESULT osc_to_sound_ms_median %.1f ms OSC start on loopback to the first sample "
                "at the monitor, median of 20\n",
                median(latencies));
    std::printf("RESULT osc_to_sound_ms_max %.1f ms worst of the same 20\n", maximum(latencies));
    std::printf("RESULT osc_flood_gui_block_ms_max %.1f ms longest turn of the event loop "
                "(processor time of the window's thread) while 10000 datagrams, half malformed, "
                "came in one second; on the wall clock %.1f ms (in a quiet second: %.1f ms "
                "work, %.1f ms wall)\n",
                flooded.workMs, flooded.wallMs, quiet.workMs, quiet.wallMs);
    std::printf("RESULT osc_after_flood_to_sound_ms %.1f ms OSC start right after the flood to "
                "the first sample at the monitor\n",
                afterFlood);
    std::printf("RESULT osc_subscribe_flood_out_bytes_per_s %.0f B/s sent to a port named by "
                "20,000 abonnieren a second, over their 2 s and 0.2 s after (%lld B/s came in)\n",
                reflected / 2.2, static_cast<long long>(forgedBytes / 2));
    std::printf("RESULT osc_subscribe_flood_out_per_in %.4f bytes sent per byte of abonnieren "
                "received, the same flood\n",
                reflected / double(forgedBytes));
    if (feedback.empty())
        std::printf("RESULT osc_feedback_ms_median null ms no spielt 1 arrived (the view of the "
                    "show does not tell what sounds)\n");
    else
        std::printf("RESULT osc_feedback_ms_median %.1f ms click on Play to spielt 1 at a "
                    "subscriber, median of %zu\n",
                    median(feedback), feedback.size());
    return 0;
}
