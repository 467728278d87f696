// Start-up time: from just before the process is started to its window shown, median of 5
// runs, once with no settings and once with two restored 10,000-entry lists.
#include "app/musik.h"
#include "platform/application.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QWindow>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {
int64_t monotonicNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// In the child: build and show the window as the program does, then print the clock.
int runChild(int argc, char** argv, const QString& folder) {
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

double medianStartMs(const QString& self, const QString& folder) {
    std::vector<double> runs;
    for (int i = 0; i < 5; ++i) {
        QProcess child;
        const int64_t before = monotonicNs();
        child.start(self, {"--child", folder});
        if (!child.waitForFinished(60000) || child.exitCode() != 0) {
            std::fprintf(stderr, "start-up child failed: %s\n",
                         child.readAllStandardError().constData());
            return -1;
        }
        runs.push_back(double(child.readAllStandardOutput().trimmed().toLongLong() - before) / 1e6);
    }
    std::sort(runs.begin(), runs.end());
    return runs[runs.size() / 2];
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
    if (argc == 3 && QByteArray(argv[1]) == "--child")
        return runChild(argc, argv, QString::fromLocal8Bit(argv[2]));
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication app(argc, argv);
    const QString self = QCoreApplication::applicationFilePath();

    QTemporaryDir fresh;
    const double freshMs = medianStartMs(self, fresh.path());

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
    const double listsMs = medianStartMs(self, folder);

    std::printf("RESULT startup_ms_median %.1f ms process start to window shown, no settings\n",
                freshMs);
    std::printf("RESULT startup_ms_median_two_10k_lists %.1f ms the same with two restored "
                "10,000-entry lists\n",
                listsMs);
    return freshMs < 0 || listsMs < 0;
}
