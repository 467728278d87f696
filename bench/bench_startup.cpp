// Start-up time: from just before the process is started to its window shown, median of 5
// runs, once with no settings and once with two restored 10,000-entry lists; and the first M4A
// played after a start, while FFmpeg loads beside the window for the slot that holds it.
#include "app/musik.h"
#include "eventloop.h"
#include "measure.h"
#include "platform/application.h"
#include "startchild.h"
#include "support/format_fixtures.h"
#include "support/recorder.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {
// An operator's earliest click after the window shows.
constexpr int clickAfterShowMs = 1000;

// Click to the first sample at the monitor, -1 when nothing was heard.
double clickToSoundMs(Recorder& rec, QPushButton* play) {
    const int64_t before = rec.now();
    QTest::mouseClick(play, Qt::LeftButton);
    const int64_t until = rec.now() + Recorder::toFrames(400);
    if (!QTest::qWaitFor([&] { return rec.frames() > until; }, 10000)) return -1;
    const int64_t onset = rec.recording().onset(before);
    return onset >= 0 ? Recorder::toMs(onset - before) : -1;
}

// In the child: the start as main() does it, then a click on Play of a slot holding `file`.
// Prints the click to its first sample at the monitor and the GUI thread's longest block from
// the window shown to the click, the time in which FFmpeg loads where the file needs it.
int runFirstClickChild(int argc, char** argv, const QString& folder, const QString& file) {
    Application app(argc, argv);
    Application::setExeName(folder + "/hufklang");
    Recorder rec;
    if (!rec.start()) return 1;
    TfrmMusik frm;
    frm.TrackBarPlayer1->setValue(1000);
    frm.SiegerFileName = file;
    frm.show();
    QElapsedTimer clock;
    clock.start();
    while (!frm.windowHandle() || !frm.windowHandle()->isExposed())
        Application::ProcessMessages();

    // A timer due every millisecond: the longest pause between its ticks is the longest the
    // GUI thread was kept from its events.
    qint64 lastTick = clock.nsecsElapsed(), longest = 0;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, now - lastTick);
        lastTick = now;
    });
    tick.start(1);
    // The loop itself, not QTest::qWait, which sleeps 10 ms between its turns.
    runUntil([] { return false; }, int(std::max<qint64>(0, clickAfterShowMs - clock.elapsed())));
    tick.stop();

    const double sound = clickToSoundMs(rec, frm.btnPlaySieger);
    std::printf("%.1f %.1f\n", sound, double(longest) / 1e6);
    return sound >= 0 ? 0 : 1;
}

struct FirstClick {
    double soundMs = -1; // median
    double blockMs = -1; // worst
    double loadMs = -1;  // median, where FFmpeg was loaded
};

// Five fresh starts, each playing `file` as its first file, or false.
bool firstClick(const QString& self, const QString& file, FirstClick& result) {
    std::vector<double> sound, block, load;
    for (int i = 0; i < 5; ++i) {
        QTemporaryDir folder;
        QProcess child;
        child.start(self, {"--first-click", folder.path(), file});
        const bool ended = child.waitForFinished(60000);
        const QByteArray log = child.readAllStandardError();
        if (!ended || child.exitCode() != 0) {
            std::fprintf(stderr, "first-M4A child failed: %s\n", log.constData());
            return false;
        }
        const QList<QByteArray> figures = child.readAllStandardOutput().trimmed().split(' ');
        if (figures.size() != 2) return false;
        sound.push_back(figures[0].toDouble());
        block.push_back(figures[1].toDouble());
        // The loader logs "FFmpeg geladen in <n> ms".
        const qsizetype at = log.indexOf("geladen in ");
        if (at >= 0) load.push_back(log.mid(at + 11).split(' ').first().toDouble());
    }
    result = {median(sound), maximum(block), median(load)};
    return true;
}

void writeList(const QString& path, const QString& prefix) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return;
    for (int i = 0; i < 10000; ++i)
        f.write(
            QStringLiteral("/musik/%1/Titel %2 - Interpret.mp3\r\n").arg(prefix).arg(i).toUtf8());
}
} // namespace

int main(int argc, char** argv) {
    if (argc == 4 && QByteArray(argv[1]) == "--first-click")
        return runFirstClickChild(argc, argv, QString::fromLocal8Bit(argv[2]),
                                  QString::fromLocal8Bit(argv[3]));
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication app(argc, argv);
    const QString self = QCoreApplication::applicationFilePath();

    QTemporaryDir fresh;
    const double freshMs = medianStartMs(fresh.path());

    QTemporaryDir lists;
    const QString folder = lists.path();
    writeList(folder + "/hintergrund.ls", "hintergrund");
    writeList(folder + "/pausen.ls", "pausen");
    QFile ini(folder + "/hufklang.INI");
    if (ini.open(QIODevice::WriteOnly))
        ini.write(("[Musik]\r\nHintergrundFileName=" + folder +
                   "/hintergrund.ls\r\nPausenFileName=" + folder + "/pausen.ls\r\n")
                      .toUtf8());
    ini.close();
    const double listsMs = medianStartMs(folder);

    QTemporaryDir bare;
    const double bareMs = medianStartMs(bare.path(), {}, "barewindow");
    std::printf("RESULT startup_ms_median %.1f ms process start to window shown, no settings "
                "(a window of Qt alone, the same size, with one group box and one button: "
                "%.1f ms)\n",
                freshMs, bareMs);
    std::printf("RESULT startup_ms_median_two_10k_lists %.1f ms the same with two restored "
                "10,000-entry lists\n",
                listsMs);

    // The first M4A against the first MP3, for which FFmpeg is not loaded: the first play's
    // own costs (the output opening) and the machine's pauses fall on both.
    FormatTone wanted;
    wanted.durationMs = 3000;
    wanted.frequency = 1000;
    wanted.format = Format::M4a;
    const ToneFile m4a = formatFile(wanted);
    wanted.format = Format::Mp3;
    const ToneFile mp3 = formatFile(wanted);
    FirstClick withFfmpeg, without;
    const bool played =
        firstClick(self, m4a.path, withFfmpeg) && firstClick(self, mp3.path, without);
    std::printf("RESULT first_m4a_open_ms %.1f ms click on Play of the first M4A after a start, "
                "%d ms after the window shows, to its first sample at the monitor, median of 5 "
                "(the first MP3 without FFmpeg: %.1f ms; FFmpeg loaded beside the window in "
                "%.0f ms)\n",
                withFfmpeg.soundMs, clickAfterShowMs, without.soundMs, withFfmpeg.loadMs);
    std::printf("RESULT first_m4a_gui_block_ms %.1f ms the GUI thread's longest block from the "
                "window shown to that click, while FFmpeg loaded, worst of the same 5 starts "
                "(without FFmpeg: %.1f ms)\n",
                withFfmpeg.blockMs, without.blockMs);
    return freshMs < 0 || listsMs < 0 || !played;
}
