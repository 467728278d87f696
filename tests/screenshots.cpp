// Renders the window offscreen in its characteristic states and writes one PNG for each into
// the folder named on the command line.
#include "app/musik.h"
#include "platform/mediaplayer.h"
#include "support/audio_fixtures.h"
#include "support/testenv.h"

#include <QDir>
#include <functional>

namespace {
struct Scene {
    const char* file;
    // Brings a freshly built window into the state to show.
    std::function<void(TfrmMusik&, ProgramFolder&)> prepare;
};

const Scene scenes[] = {
    {"start.png", [](TfrmMusik&, ProgramFolder&) {}},
    {"singles_playing.png",
     [](TfrmMusik& frm, ProgramFolder& folder) {
         ToneSpec spec;
         spec.durationMs = 8000;
         QFile tone(toneFile(spec).path);
         tone.open(QIODevice::ReadOnly);
         const QByteArray bytes = tone.readAll();
         QString* fields[] = {&frm.EroeffnungFileName, &frm.EinrittFileName, &frm.SiegerFileName,
                              &frm.EhrenrundeFileName};
         const char* names[] = {"Eroeffnung.mp3", "Einritt.mp3", "Siegerfanfare.mp3",
                                "Ehrenrunde.mp3"};
         for (int i = 0; i < 4; ++i) {
             folder.write(names[i], bytes);
             *fields[i] = folder.file(names[i]);
         }
         frm.FormActivate(&frm);
         frm.btnPlaySieger->click();
         if (!QTest::qWaitFor([&] { return frm.MediaPlayer1->Position() > 3000; }, 10000))
             qWarning("the single title does not play");
         frm.Timer1Timer(&frm);
     }},
    {"continuous_playing.png",
     [](TfrmMusik& frm, ProgramFolder& folder) {
         ToneSpec spec;
         spec.durationMs = 8000;
         QFile tone(toneFile(spec).path);
         tone.open(QIODevice::ReadOnly);
         const QByteArray bytes = tone.readAll();
         QStringList songs;
         for (const char* name : {"Galopp.mp3", "Trab am Abend.mp3", "Schritt und Takt.mp3"}) {
             folder.write(name, bytes);
             songs << folder.file(name);
         }
         frm.ListBox1->setEntries(songs);
         frm.ListBox1->selectIndex(1);
         frm.btnMediaPlayer2Start->click();
         if (!QTest::qWaitFor([&] { return frm.MediaPlayer2->Position() > 3000; }, 10000))
             qWarning("the background list does not play");
         frm.Timer2Timer(&frm);
     }},
};
} // namespace

int main(int argc, char** argv) {
    Application app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    QDir().mkpath(out);
    for (const Scene& scene : scenes) {
        ProgramFolder folder;
        TfrmMusik frm;
        frm.show();
        frm.FormActivate(&frm);
        scene.prepare(frm, folder);
        Application::ProcessMessages();
        const QString path = out + '/' + scene.file;
        if (!frm.grab().save(path)) {
            qWarning("cannot write %s", qPrintable(path));
            return 1;
        }
        qInfo("%s", qPrintable(path));
    }
    return 0;
}
