// The phone remote through the real window on loopback, with Debian's headless chromium as the
// phone: a tap on "Siegerfanfare" to the slot's first sample at the sound server's monitor (20
// taps), a slot started in the window to the page showing it, the program's processor time
// with four pages connected and nothing playing, and the event loop's longest turn while eight
// pages each send a thousand bad messages, and while 200 connections send headers that never
// end.
#include "app/musik.h"
#include "audio/mediaplayer.h"
#include "commands/commands.h"
#include "eventloop.h"
#include "measure.h"
#include "recording.h"
#include "remote/remotecontrol.h"
#include "remote/remotekeys.h"
#include "support/audio_fixtures.h"
#include "support/chromium.h"
#include "support/loopbacksocket.h"
#include "support/remotepage.h"
#include "windowbench.h"

#include <QDateTime>
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <arpa/inet.h>
#include <atomic>
#include <cstdio>
#include <functional>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {
const QString key = "Bedienen-0123456789abcdefghijklm";

// Runs the event loop for `ms` without a timer of its own, which would wake it every
// millisecond.
void runFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// A plain TCP socket to the remote from 127.0.0.`from`, each its own address as phones are;
// -1 when it cannot connect.
int connectFrom(quint16 port, int from) {
    return loopbackSocket(port, QByteArray("127.0.0." + QByteArray::number(from)).constData());
}

// The text of the program's first message (its challenge), unmasked as servers send; empty
// when none came.
QByteArray challengeOf(int fd, QByteArray data) {
    char buffer[1024];
    for (int i = 0; i < 100; ++i) {
        if (data.size() >= 2) {
            const int length = uchar(data[1]) & 0x7f;
            const int head = length == 126 ? 4 : 2;
            const int size = length == 126 ? (uchar(data[2]) << 8) | uchar(data[3]) : length;
            if (data.size() >= head + size) {
                const QJsonObject m = QJsonDocument::fromJson(data.mid(head, size)).object();
                return m.value("zufall").toString().toLatin1();
            }
        }
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        data.append(buffer, qsizetype(n));
    }
    return {};
}

// A page that proves its key and then sends `count` messages the program cannot read, over a
// plain socket on a thread of its own, as fast as the kernel takes them.
void badPage(quint16 port, int from, int count) {
    const int fd = connectFrom(port, from);
    if (fd < 0) return;
    const QByteArray upgrade = webSocketUpgrade(port);
    ::send(fd, upgrade.constData(), size_t(upgrade.size()), MSG_NOSIGNAL);
    QByteArray answer;
    char buffer[1024];
    while (!answer.contains("\r\n\r\n")) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        answer.append(buffer, qsizetype(n));
    }
    const QByteArray challenge = challengeOf(fd, answer.mid(answer.indexOf("\r\n\r\n") + 4));
    // Text frames with a mask of zeros, so the payload stands as it is.
    const auto frame = [](const QByteArray& text) {
        QByteArray f;
        f.append(char(0x81));
        f.append(char(0x80 | text.size()));
        f.append(4, '\0');
        return f + text;
    };
    QByteArray all =
        frame("{\"typ\":\"hallo\",\"beweis\":\"" + remoteProof(key, challenge) + "\"}");
    for (int i = 0; i < count; ++i)
        all += frame("kaputt " + QByteArray::number(i));
    ::send(fd, all.constData(), size_t(all.size()), MSG_NOSIGNAL);
    // Reads what comes back until the program closes the page.
    for (int i = 0; i < 100; ++i)
        if (::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT) == 0)
            break;
        else
            ::usleep(10000);
    ::close(fd);
}

// `connections` connections from 127.0.0.`from` on, each sending a header that never ends,
// 64 KB at a time by turns, for `ms`.
void headerFlood(quint16 port, int from, int connections, int ms) {
    std::vector<int> fds;
    const QByteArray start =
        "GET / HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port) + "\r\nX-Lang: ";
    const QByteArray more(64 * 1024, 'a');
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        while (int(fds.size()) < connections) {
            const int fd = connectFrom(port, from + int(fds.size()) % 50);
            if (fd < 0) break;
            ::send(fd, start.constData(), size_t(start.size()), MSG_NOSIGNAL);
            fds.push_back(fd);
        }
        // A connection the program dropped is opened anew.
        std::erase_if(fds, [&](int fd) {
            if (::send(fd, more.constData(), size_t(more.size()), MSG_NOSIGNAL | MSG_DONTWAIT) >=
                    0 ||
                errno == EAGAIN || errno == EWOULDBLOCK)
                return false;
            ::close(fd);
            return true;
        });
    }
    for (int fd : fds)
        ::close(fd);
}
} // namespace

int main(int argc, char** argv) {
    Application app(argc, argv);
    WindowBench bench;
    if (!bench.record()) return 1;
    Recorder& rec = bench.rec;
    const ToneFile file = halfMinuteTone(1000);
    const quint16 port = freeTcpPort();
    const auto mainWindow =
        bench.showWindow(fanfareAtFullVolume(file) +
                         "Fernbedienung=1\r\nFernbedienungPort=" + QByteArray::number(port) +
                         "\r\nFernbedienungBedienen=" + key.toLatin1() + "\r\n");
    TfrmMusik& frm = *mainWindow;

    HeadlessChromium phone;
    QString error;
    if (!phone.start(&error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    const QString address = pageAddress("127.0.0.1", port, key);
    phone.navigate(address);
    if (!phone.waitFor("document.getElementById('verbindung').textContent === 'Verbunden'",
                       15000)) {
        std::fprintf(stderr, "the page did not connect\n");
        return 1;
    }

    // Also the part of each tap until the command runs: the browser and the network.
    std::vector<double> taps, toCommand;
    QElapsedTimer tapClock;
    QObject::connect(frm.commands, &Commands::ran, [&](Command c, Trigger from) {
        if (c == Command::StartSieger && from == Trigger::Remote)
            toCommand.push_back(double(tapClock.nsecsElapsed()) / 1e6);
    });
    for (int i = 0; i < 20; ++i) {
        runFor(300);
        // A tap is one when the finger lifts: until then it may still become a scroll.
        int64_t before = 0;
        phone.tap("slot2", [&] {
            before = rec.now();
            tapClock.start();
        });
        const int64_t until = rec.now() + Recorder::toFrames(400);
        if (runUntil([&] { return rec.frames() > until; }, 10000)) {
            const int64_t onset = rec.recording().onset(before);
            if (onset >= 0) taps.push_back(Recorder::toMs(onset - before));
        }
        frm.btnStopEroeffnungClick(&frm);
        runFor(200); // past the guard against double presses
    }

    // The page notes the moment it has drawn the slot as sounding, on the wall clock this
    // program reads too.
    std::vector<double> pushes;
    for (int i = 0; i < 20; ++i) {
        phone.evaluate("window.shown = 0; window.watch = new MutationObserver(() => { "
                       "if (!window.shown && document.getElementById('slot2').classList"
                       ".contains('klingt')) requestAnimationFrame(() => { "
                       "window.shown = Date.now(); }); }); window.watch.observe("
                       "document.getElementById('slot2'), {attributes: true}); 1");
        const qint64 clicked = QDateTime::currentMSecsSinceEpoch();
        QTest::mouseClick(frm.btnPlaySieger, Qt::LeftButton);
        runFor(400);
        const double shown = phone.evaluate("window.shown").toDouble();
        if (shown > 0) pushes.push_back(shown - double(clicked));
        phone.evaluate("window.watch.disconnect(); 1");
        QTest::mouseClick(frm.btnStopSiegerf, Qt::LeftButton);
        runFor(450);
    }

    // Four pages and nothing playing; the recorder's thread would count as the program's.
    rec.stop();
    for (int i = 0; i < 3; ++i)
        phone.openTab(address);
    runFor(3000);
    const int pagesIdle = frm.findChild<RemoteControl*>("remote")->pageCount();
    const double cpuStart = processCpuSeconds();
    QElapsedTimer idle;
    idle.start();
    runFor(10000);
    const double idlePct = (processCpuSeconds() - cpuStart) * 100000.0 / double(idle.elapsed());

    // The event loop's longest turn while the load comes in, and in a quiet second before it
    // as the yardstick.
    const auto aSecond = [] { std::this_thread::sleep_for(std::chrono::seconds(1)); };
    const Turns quiet = longestTurn(aSecond, 10000);
    const Turns flooded = longestTurn(
        [port] {
            std::vector<std::thread> pages;
            for (int i = 0; i < 8; ++i)
                pages.emplace_back([port, i] { badPage(port, 10 + i, 1000); });
            for (std::thread& t : pages)
                t.join();
        },
        10000);

    const Turns headers = longestTurn(
        [port] {
            std::vector<std::thread> floods;
            for (int i = 0; i < 4; ++i)
                floods.emplace_back([port, i] { headerFlood(port, 20 + 50 * i, 50, 3000); });
            for (std::thread& t : floods)
                t.join();
        },
        10000);

    if (taps.size() < 20) {
        std::fprintf(stderr, "too few onsets heard: %zu\n", taps.size());
        return 1;
    }
    std::printf("RESULT remote_tap_to_sound_ms_median %.1f ms tap on Siegerfanfare in headless "
                "chromium (360 px, touch; from the finger's lift) on loopback to the first sample "
                "at the monitor, "
                "median of 20 (of it tap to command: median %.1f ms, worst %.1f ms)\n",
                median(taps), median(toCommand), maximum(toCommand));
    std::printf("RESULT remote_tap_to_sound_ms_max %.1f ms worst of the same 20\n", maximum(taps));
    if (pushes.empty())
        std::printf("RESULT remote_state_push_ms_median null ms the page never showed the slot\n");
    else
        std::printf("RESULT remote_state_push_ms_median %.1f ms click on Play in the window to "
                    "the page drawing the slot as sounding, median of %zu\n",
                    median(pushes), pushes.size());
    std::printf("RESULT remote_idle_cpu_pct %.3f %% of a core for the program over 10 s, %d "
                "pages connected, nothing playing\n",
                idlePct, pagesIdle);
    std::printf("RESULT remote_flood_gui_block_ms_max %.1f ms longest turn of the event loop "
                "(processor time of the window's thread) while 8 pages sent 1000 bad messages "
                "each; on the wall clock %.1f ms (in a quiet second: %.1f ms work, %.1f ms "
                "wall)\n",
                flooded.workMs, flooded.wallMs, quiet.workMs, quiet.wallMs);
    std::printf("RESULT remote_header_flood_gui_block_ms_max %.1f ms longest turn of the event "
                "loop (processor time of the window's thread) while 200 connections from 200 "
                "addresses sent headers that never end for 3 s; on the wall clock %.1f ms\n",
                headers.workMs, headers.wallMs);
    return 0;
}
