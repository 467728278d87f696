// Renders the window offscreen in its characteristic states and writes one PNG for each into
// the folder named on the command line.
#include "app/musik.h"
#include "audio/mediaplayer.h"
#include "resume/journal.h"
#include "resume/showjournal.h"
#include "support/audio_fixtures.h"
#include "support/testenv.h"

#include <QDir>
#include <functional>

namespace {
struct Scene {
    const char* file;
    // Brings a freshly built window into the state to show.
    std::function<void(TfrmMusik&, ProgramFolder&)> prepare;
    // The window's size; the design's where empty.
    QSize size = {};
    // What the program folder holds before the window is built.
    std::function<void(ProgramFolder&)> before = {};
};

// Puts named copies of an eight-second tone into the program folder; returns their paths.
QStringList songsIn(ProgramFolder& folder, const QStringList& names) {
    ToneSpec spec;
    spec.durationMs = 8000;
    QFile tone(toneFile(spec).path);
    tone.open(QIODevice::ReadOnly);
    const QByteArray bytes = tone.readAll();
    QStringList paths;
    for (const QString& name : names) {
        folder.write(name, bytes);
        paths << folder.file(name);
    }
    return paths;
}

void playSieger(TfrmMusik& frm, ProgramFolder& folder) {
    const QStringList files =
        songsIn(folder, {"Eroeffnung.mp3", "Einritt.mp3", "Siegerfanfare.mp3", "Ehrenrunde.mp3"});
    frm.EroeffnungFileName = files[0];
    frm.EinrittFileName = files[1];
    frm.SiegerFileName = files[2];
    frm.EhrenrundeFileName = files[3];
    frm.FormActivate(&frm);
    frm.btnPlaySieger->click();
    if (!QTest::qWaitFor([&] { return frm.MediaPlayer1->Position() > 3000; }, 10000))
        qWarning("the single title does not play");
    frm.Timer1Timer(&frm);
}

void playBackground(TfrmMusik& frm, ProgramFolder& folder) {
    frm.ListBox1->setEntries(
        songsIn(folder, {"Galopp.mp3", "Trab am Abend.mp3", "Schritt und Takt.mp3"}));
    frm.ListBox1->selectIndex(1);
    frm.btnMediaPlayer2Start->click();
    if (!QTest::qWaitFor([&] { return frm.MediaPlayer2->Position() > 3000; }, 10000))
        qWarning("the background list does not play");
    frm.Timer2Timer(&frm);
}

// The journal of a program that died soon after "Weiter" on a song with a long name.
void crashedTwice(ProgramFolder& folder) {
    const QStringList songs = songsIn(
        folder, {QString::fromUtf8("Trab am Abend mit den Reitern der Klasse S, Fassung 1.mp3"),
                 QString::fromUtf8("Galopp zum Ausklang der Springprüfung mit Stechen 2.mp3")});
    folder.write("lang.ls", (songs.join("\r\n") + "\r\n").toUtf8());
    folder.write("hufklang.INI",
                 "[Musik]\r\nHintergrundFileName=" + folder.file("lang.ls").toUtf8() + "\r\n");
    JournalEntry e;
    e.writtenAt = QDateTime::currentDateTime();
    e.resumedAt = e.writtenAt.addSecs(-5);
    e.list = 0;
    e.listFile = folder.file("lang.ls");
    e.index = 0;
    e.song = songs[0];
    e.positionMs = 26000;
    e.volumeMusic = 700;
    folder.write(ShowJournal::fileName, encodeJournal(e));
}

void evening(TfrmMusik& frm, ProgramFolder& folder) {
    frm.ListBox2->setEntries(songsIn(folder, {"Pause 1.mp3", "Pause 2.mp3"}));
    playBackground(frm, folder);
    playSieger(frm, folder);
}

const Scene scenes[] = {
    {"start.png", [](TfrmMusik&, ProgramFolder&) {}},
    {"singles_playing.png", playSieger},
    {"continuous_playing.png", playBackground},
    {"evening.png", evening},
    {"evening_maximised.png", evening, {1400, 970}},
    {"crash_offer.png", [](TfrmMusik&, ProgramFolder&) {}, {}, crashedTwice},
    {"crash_offer_maximised.png", [](TfrmMusik&, ProgramFolder&) {}, {1400, 970}, crashedTwice},
};
} // namespace

int main(int argc, char** argv) {
    Application app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    QDir().mkpath(out);
    for (const Scene& scene : scenes) {
        ProgramFolder folder;
        if (scene.before) scene.before(folder);
        TfrmMusik frm;
        frm.show();
        if (scene.size.isValid()) frm.resize(scene.size);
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
