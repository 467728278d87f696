// Playlist speed: loading and saving a 100,000-entry list, a new list from 2,000 chosen files
// and shuffling 100,000 entries, each the median of 5 runs in the real window.
#include "app/musik.h"
#include "platform/application.h"
#include "playlists/listfile.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {
double medianMs(int runs, const std::function<double()>& run) {
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i)
        ms.push_back(run());
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

double timeMs(const std::function<void()>& work) {
    QElapsedTimer t;
    t.start();
    work();
    return double(t.nsecsElapsed()) / 1e6;
}

QStringList songs(int n) {
    QStringList list;
    list.reserve(n);
    for (int i = 0; i < n; ++i)
        list << QStringLiteral("/musik/Turnier/Titel %1 - Interpret mit Namen.mp3").arg(i);
    return list;
}
} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    Application app(argc, argv);
    QTemporaryDir dir;
    Application::setExeName(dir.path() + "/hufklang");
    TfrmMusik frm;
    frm.show();
    Application::ProcessMessages();

    const QString file = dir.filePath("gross.lst");
    writeListFile(file, songs(100000));

    // What "Liste laden" does after its dialog: read the file into the list.
    const double loadMs = medianMs(5, [&] {
        frm.ListBox1->setEntries({});
        return timeMs([&] { frm.ListBox1->setEntries(readListFile(file)); });
    });
    // What every command does last: write the list to its file.
    const double saveMs = medianMs(5, [&] {
        return timeMs([&] { writeListFile(dir.filePath("kopie.lst"), frm.ListBox1->entries()); });
    });
    const double shuffleMs = medianMs(5, [&] { return timeMs([&] { frm.mischenClick(&frm); }); });

    // A new list from 2,000 files chosen in the dialog: from the dialog's close to the end of
    // the command (the dialog's own time is not ours).
    QDir(dir.path()).mkdir("mp3");
    QStringList names;
    for (int i = 0; i < 2000; ++i) {
        names << QString("t%1.mp3").arg(i, 4, 10,
                                        QChar('0')); // the name field holds 32,767 characters
        QFile(dir.filePath("mp3/" + names.last())).open(QIODevice::WriteOnly);
    }
    const double newListMs = medianMs(5, [&] {
        QElapsedTimer sinceAccept;
        QTimer::singleShot(0, [&] {
            auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            d->setDirectory(dir.filePath("mp3"));
            // Typed without the dialog's completion, which takes minutes for 2,000 names.
            auto* edit = d->findChild<QLineEdit*>("fileNameEdit");
            const QSignalBlocker quiet(edit);
            edit->setText('"' + names.join("\" \"") + '"');
            sinceAccept.start();
            static_cast<QDialog*>(d)->accept();
        });
        frm.PlayListerstellen1Click(&frm);
        return double(sinceAccept.nsecsElapsed()) / 1e6;
    });
    const bool ok = frm.ListBox1->count() == 2000;

    std::printf("RESULT list_load_100k_ms %.1f ms read a 100,000-entry list file into the list\n",
                loadMs);
    std::printf("RESULT list_save_100k_ms %.1f ms write a 100,000-entry list to its file\n",
                saveMs);
    std::printf("RESULT list_shuffle_100k_ms %.1f ms Playlist mischen on 100,000 entries, with "
                "its file write\n",
                shuffleMs);
    std::printf("RESULT list_new_2000_files_ms %.1f ms new list from 2,000 chosen files, dialog "
                "closed to file written\n",
                newListMs);
    return ok ? 0 : 1;
}
