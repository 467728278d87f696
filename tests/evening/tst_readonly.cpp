// A program folder that the operator's account cannot write, with no data folder to fall back
// on: single titles and the advance play their songs from where they lie, list, settings and
// play-log writes say so, and every file that was there stays.
#include "continuous/helpers.h"
#include "playlists/listview.h"
#include "singles/slotview.h"
#include "support/offlinewindow.h"

#include <QFile>

namespace {
constexpr int songMs = 500;

// Every file of a folder with its bytes.
void copyInto(const QString& from, const QString& to) {
    QFile::remove(to);
    if (!QFile::copy(from, to)) qFatal("cannot copy %s", qPrintable(from));
}

// The songs' folder, as the settings name it.
QString musicFolder(const TfrmMusik& frm) {
    return QFileInfo(frm.EroeffnungFileName).path();
}

QString cannotCreate(const QString& path) {
    return QString("Datei %1 kann nicht erstellt werden.").arg(path);
}
} // namespace

class TestReadOnly : public QObject {
    Q_OBJECT
private slots:
    void songsPlayWithoutCopies();
    void writesReportWithoutLoss();

private:
    void runOnReadOnlyFolder(const char* testFunction);
};

// The parent's half of each test: a program folder with settings, both working lists, a saved
// list and copies left from an earlier evening, used by "nobody", then compared byte by byte.
void TestReadOnly::runOnReadOnlyFolder(const char* testFunction) {
    ProgramFolder folder;
    QTemporaryDir music;
    ToneSpec spec;
    spec.durationMs = songMs;
    const QString a = music.filePath("a.mp3"), b = music.filePath("b.mp3");
    copyInto(toneFile(spec).path, a);
    spec.frequency = 660;
    copyInto(toneFile(spec).path, b);
    openFolderToEveryone(music.path());

    spec.frequency = 1000; // an earlier evening's copies, which must not play now
    for (const char* copy : {"xc1.mp3", "xc2.mp3", "xc3.mp3", "xc4.mp3", "temp.mp3"})
        copyInto(toneFile(spec).path, folder.file(copy));
    folder.write("hintergrund.ls", (a + "\r\n" + b + "\r\n").toUtf8());
    folder.write("pausen.ls", (b + "\r\n" + a + "\r\n").toUtf8());
    folder.write("abend.lst", (b + "\r\n").toUtf8());
    // The play log's own refusal of such a folder is proven with its own suite.
    folder.write(
        "hufklang.INI",
        ("[Musik]\r\nProtokoll=0\r\nEroeffnung=" + a + "\r\nEinritt=" + b + "\r\nSieger=" + a +
         "\r\nEhrenrunde=" + b + "\r\nVolumen2=300\r\nVolumen1=400\r\nHintergrundFileName=" +
         folder.file("hintergrund.ls") + "\r\nPausenFileName=" + folder.file("pausen.ls") + "\r\n")
            .toUtf8());
    const auto before = snapshot(folder.path());

    // Root's sound server is closed to nobody: what the child starts of SDL uses its file output.
    QProcessEnvironment env;
    env.insert("SDL_AUDIODRIVER", "disk");
    env.insert("SDL_DISKAUDIOFILE", "/dev/null");
    // Nobody's own home, which does not exist: no data folder to fall back on either.
    env.insert("HOME", "/nonexistent");
    env.insert("XDG_DATA_HOME", "");
    QVERIFY(runTestFunctionAsNobody(testFunction, folder.path().chopped(1), env));
    const auto after = snapshot(folder.path());
    QCOMPARE(after.keys(), before.keys());
    for (const QString& name : before.keys())
        QVERIFY2(after[name] == before[name], qPrintable(name + " changed"));
}

void TestReadOnly::songsPlayWithoutCopies() {
    if (!isUnprivilegedChild()) return runOnReadOnlyFolder("songsPlayWithoutCopies");
    Application::setExeName(childFolder() + "/hufklang");
    OfflineWindow frm;
    frm.show();
    QCOMPARE(frm.ListBox1->count(), 2);

    // Single titles: no copy, so each plays the chosen file from where it lies, no box; the
    // earlier evening's copies never play.
    {
        NoModalGuard guard;
        QTest::mouseClick(frm.btnPlayEroeffnung, Qt::LeftButton);
        QCOMPARE(frm.MediaPlayer1->FileName, frm.EroeffnungFileName);
        QVERIFY(frm.btnStopEroeffnung->isEnabled());
        QTest::mouseDClick(frm.edtSieferfanfare, Qt::LeftButton);
        QCOMPARE(frm.MediaPlayer1->FileName, frm.SiegerFileName);
        QVERIFY(frm.btnStopSiegerf->isEnabled());
        QVERIFY(frm.MediaPlayer1->DeviceID() != 0);
        QTest::mouseClick(frm.btnStopSiegerf, Qt::LeftButton);
        QCoreApplication::processEvents();
        QCOMPARE(guard.seen, QString());
        QCOMPARE(frm.MediaPlayer1->DeviceID(), 0u);
        QVERIFY(!frm.Timer1->isActive());
        for (const SlotView& s : slotViews(frm)) {
            QVERIFY(s.play->isEnabled());
            QVERIFY(!s.stop->isEnabled());
            QCOMPARE(s.panel->color(), blue);
            QVERIFY(s.bar->isHidden());
            QVERIFY(s.label->isHidden());
        }
    }

    // Continuous music: the double-clicked song plays from its own place; the advance cannot
    // copy the next song to "temp.mp3", so that song too plays from where it lies, no box.
    const QStringList songs = frm.ListBox1->entries();
    NoModalGuard guard;
    doubleClickItem(frm.ListBox1, 0);
    VERIFY_STATE(frm, Player::Background);
    QVERIFY(frm.MediaPlayer2->DeviceID() != 0);
    QVERIFY(frm.advanceUntil([&frm] { return frm.SongIndex == 2; }, 10000));
    QCOMPARE(frm.MediaPlayer2->FileName, songs[1]);
    QVERIFY(frm.MediaPlayer2->DeviceID() != 0);
    VERIFY_STATE(frm, Player::Background);
    QCOMPARE(frm.ListBox1->selectedIndex(), 1);
    QTest::mouseClick(frm.btnMediaplayer2Stop, Qt::LeftButton);
    VERIFY_STATE(frm, Player::Stopped);
    QCoreApplication::processEvents();
    QCOMPARE(guard.seen, QString());
}

void TestReadOnly::writesReportWithoutLoss() {
    if (!isUnprivilegedChild()) return runOnReadOnlyFolder("writesReportWithoutLoss");
    const QString folder = childFolder() + '/';
    Application::setExeName(folder + "hufklang");
    OfflineWindow frm;
    frm.show();
    const QString music = musicFolder(frm);

    // Every list command that writes the working file, on both lists, and a save over an
    // existing list in the program folder.
    struct Command {
        const char* name;
        QAction* ListView::*item;
        QString dialogFolder; // empty: the command opens no dialog
        QString typed;
        QString written; // empty: the list's working file
    };
    const Command commands[] = {
        {"new list", &ListView::newList, music, "a.mp3", {}},
        {"append", &ListView::append, music, "b.mp3", {}},
        {"delete", &ListView::remove, {}, {}, {}},
        {"shuffle", &ListView::shuffle, {}, {}, {}},
        {"load", &ListView::load, folder, "abend.lst", {}},
        {"save as", &ListView::saveAs, folder, "abend.lst", "abend.lst"},
    };
    for (const ListView& v : {backgroundView(frm), breakView(frm)}) {
        for (const Command& c : commands) {
            if (!c.dialogFolder.isEmpty()) typeIntoNextFileDialog(c.dialogFolder, {c.typed});
            QString text;
            acceptNextMessageBox(nullptr, &text);
            clickMenuItem(v.*c.item);
            const QString expected =
                cannotCreate(folder + (c.written.isEmpty() ? v.workingName : c.written));
            QVERIFY2(text == expected, qPrintable(QString("%1 %2: %3").arg(v.name, c.name, text)));
        }
    }

    // Settings: saved when a slot's file is chosen and when the window closes.
    const QString refused = "In " + folder + "hufklang.INI kann nicht geschrieben werden.";
    typeIntoNextFileDialog(music, {"b.mp3"});
    QString text;
    acceptNextMessageBox(nullptr, &text);
    QTest::mouseClick(frm.btnAuswahlEroeffnung, Qt::LeftButton);
    QCOMPARE(text, refused);
    QCOMPARE(frm.edtEroeffnung->text(), QString("b.mp3"));

    frm.TrackBarPlayer1->setValue(700);
    text.clear();
    acceptNextMessageBox(nullptr, &text);
    QVERIFY(frm.close());
    QCOMPARE(text, refused);
}

MUSIK_TEST_MAIN(TestReadOnly)
#include "tst_readonly.moc"
