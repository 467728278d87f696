// File speed where a hostile evening hurts: copying a two-hour song (115 MB) to its temporary
// copy from the page cache, and painting a list that holds lines of megabytes, each the median
// of 5 runs; the copy against the plain buffered copy it replaced.
#include "app/musik.h"
#include "platform/application.h"
#include "platform/files.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <unistd.h>
#include <vector>

namespace {
double medianMs(int runs, const std::function<void()>& work) {
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        work();
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

// A read and write through a 64 KB buffer, as copies were made before.
void bufferedCopy(const QString& from, const QString& to) {
    QFile in(from), out(to);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly)) qFatal("no copy");
    std::vector<char> buffer(1 << 16);
    for (qint64 n; (n = in.read(buffer.data(), qint64(buffer.size()))) > 0;)
        out.write(buffer.data(), n);
}
} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    Application app(argc, argv);
    QTemporaryDir dir;
    Application::setExeName(dir.path() + "/hufklang");

    // Two hours at 128 kbit/s; its content does not matter to a copy.
    const QString song = dir.filePath("zwei-stunden.mp3");
    {
        QFile f(song);
        if (!f.open(QIODevice::WriteOnly)) qFatal("no song");
        const QByteArray block(1 << 20, '\x55');
        for (int i = 0; i < 115; ++i)
            f.write(block);
        f.flush();
        ::fsync(f.handle()); // clean in the page cache, as a song read from the disk before
    }
    const QString copy = dir.filePath("temp.mp3");
    copyFile(song, copy); // into the page cache
    const double copyMs = medianMs(5, [&] {
        if (!copyFile(song, copy)) qFatal("copy failed");
    });
    const double bufferedMs = medianMs(5, [&] { bufferedCopy(song, copy); });
    std::printf("RESULT copy_115mb %.1f ms copy of a 115 MB song to temp.mp3 (buffered: %.1f ms)\n",
                copyMs, bufferedMs);

    TfrmMusik frm;
    frm.show();
    frm.ListBox1->setEntries({"/musik/a.mp3", '/' + QString(1 << 20, 'x'), QString(5 << 20, 'y'),
                              QString(5 << 20, 'z'), QString(5 << 20, 'w')});
    Application::ProcessMessages();
    const double paintMs = medianMs(5, [&] { frm.ListBox1->grab(); });
    std::printf("RESULT paint_huge_lines %.1f ms repaint of a list with lines of 1 and 3x5 MB\n",
                paintMs);
    return 0;
}
