// A program folder on a full disk: every write of settings and lists fails with a German box
// that says the disk is full and leaves the old file whole, and the players, whose copies
// cannot be written, play the chosen files from where they lie.
#include "continuous/helpers.h"
#include "playlists/listview.h"
#include "resume/showjournal.h"
#include "singles/slotview.h"
#include "support/recorder.h"
#include "support/smalldisk.h"

#include <QDir>
#include <QMap>

namespace {
// Every file of a folder with its bytes, the ballast left out.
// The folder's files but the disk's ballast.
QMap<QString, QByteArray> filesBesideBallast(const QString& folder) {
    QMap<QString, QByteArray> files = snapshot(folder);
    files.remove(SmallDisk::ballastName());
    return files;
}

QByteArray fileOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

enum class Step { ChooseSlot, CloseWindow, DeleteSong, SaveListAs, LoadList, PlaySingle, Advance };
} // namespace

class TestFullDisk : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void nothingLostOnAFullDisk_data();
    void nothingLostOnAFullDisk();

private:
    Recorder rec;
};

void TestFullDisk::initTestCase() {
    QVERIFY2(rec.start(), "parec records nothing");
}

void TestFullDisk::nothingLostOnAFullDisk_data() {
    QTest::addColumn<Step>("step");
    QTest::addColumn<QString>("box"); // expected text, the program folder as %1; empty: none
    const QString settings =
        QString::fromUtf8("In %1hufklang.INI kann nicht geschrieben werden: der Datenträger ist "
                          "voll.");
    const QString list = QString::fromUtf8("Datei %1%2 kann nicht erstellt werden: der "
                                           "Datenträger ist voll.");
    QTest::newRow("choosing a slot's file saves the settings") << Step::ChooseSlot << settings;
    QTest::newRow("closing the window saves the settings") << Step::CloseWindow << settings;
    QTest::newRow("deleting a song writes the working list")
        << Step::DeleteSong << list.arg("%1", "hintergrund.ls");
    QTest::newRow("saving a list over an older one")
        << Step::SaveListAs << list.arg("%1", "abend.lst");
    QTest::newRow("loading a list writes the working list")
        << Step::LoadList << list.arg("%1", "hintergrund.ls");
    QTest::newRow("a single title without its copy") << Step::PlaySingle << QString();
    QTest::newRow("an advance without temp.mp3") << Step::Advance << QString();
}

void TestFullDisk::nothingLostOnAFullDisk() {
    QFETCH(Step, step);
    QFETCH(QString, box);
    ProgramFolder folder;
    SmallDisk disk(folder.path().chopped(1));
    if (!disk.mounted()) QSKIP(qPrintable(disk.refusal()));

    const ToneFile a = tone(440, 700), b = tone(660, 700), old = tone(1000, 300);
    // The play log answers a full disk with a box of its own, proven with its own suite.
    folder.write("hufklang.INI", ("[Musik]\r\nProtokoll=0\r\nSieger=" + a.path +
                                  "\r\nVolumen2=800\r\nVolumen1=" + "800\r\nHintergrundFileName=" +
                                  folder.file("hintergrund.ls") + "\r\n[Andere]\r\nx=y\r\n")
                                     .toUtf8());
    folder.write("hintergrund.ls", (a.path + "\r\n" + b.path + "\r\n").toUtf8());
    folder.write("abend.lst", (b.path + "\r\n").toUtf8());
    folder.write("temp.mp3", fileOf(old.path)); // an earlier song's copy
    TfrmMusik frm;
    frm.show();
    QCOMPARE(frm.ListBox1->count(), 2);
    // The journal's first entry is on the disk before it fills; later ones fail and keep it.
    frm.showJournal->waitUntilWritten();
    disk.fill();
    const auto before = filesBesideBallast(folder.path());

    // The dialog, if any, is answered first, then the box.
    if (step == Step::ChooseSlot)
        typeIntoNextFileDialog(QFileInfo(b.path).path(), {QFileInfo(b.path).fileName()});
    if (step == Step::SaveListAs || step == Step::LoadList)
        typeIntoNextFileDialog(folder.path(), {"abend.lst"});
    QString seen;
    if (!box.isEmpty()) acceptNextMessageBox(nullptr, &seen);
    std::unique_ptr<NoModalGuard> unexpected;
    if (box.isEmpty()) unexpected = std::make_unique<NoModalGuard>();
    const int64_t from = rec.now();
    switch (step) {
    case Step::ChooseSlot:
        QTest::mouseClick(frm.btnAuswahlSieger, Qt::LeftButton);
        QCOMPARE(frm.SiegerFileName, b.path); // kept for the rest of the run
        break;
    case Step::CloseWindow:
        frm.TrackBarPlayer1->setValue(300);
        QVERIFY(frm.close());
        break;
    case Step::DeleteSong:
        clickMenuItem(frm.SongausPlayListelschen1);
        QCOMPARE(frm.ListBox1->count(), 1);
        break;
    case Step::SaveListAs:
        clickMenuItem(frm.Listspeichernunter1);
        break;
    case Step::LoadList:
        clickMenuItem(frm.Listeladen1);
        break;
    case Step::PlaySingle:
        QTest::mouseClick(frm.btnPlaySieger, Qt::LeftButton);
        QCOMPARE(frm.MediaPlayer1->FileName, a.path);
        QVERIFY(frm.btnStopSiegerf->isEnabled());
        break;
    case Step::Advance:
        doubleClickItem(frm.ListBox1, 0);
        QTRY_COMPARE_WITH_TIMEOUT(frm.SongIndex, 2, 5000);
        QCOMPARE(frm.MediaPlayer2->FileName, b.path);
        VERIFY_STATE(frm, Player::Background);
        break;
    }
    QTRY_COMPARE(seen, box.isEmpty() ? QString() : box.arg(folder.path()));
    if (unexpected) QCOMPARE(unexpected->seen, QString());

    // Every file is as it was, and no temporary file is left behind; the journal's writer,
    // woken by the step, has given up its own temporary file first.
    QCoreApplication::processEvents();
    frm.showJournal->waitUntilWritten();
    const auto after = filesBesideBallast(folder.path());
    QCOMPARE(after.keys(), before.keys());
    for (const QString& name : before.keys())
        QVERIFY2(after[name] == before[name], qPrintable(name + " changed"));

    // The players' songs sounded all the same, and not the old copy.
    if (step == Step::PlaySingle || step == Step::Advance) {
        const double played = step == Step::PlaySingle ? 440 : 660;
        const int64_t until = rec.now() + Recorder::toFrames(400);
        QTRY_VERIFY_WITH_TIMEOUT(rec.frames() > until, 5000);
        const Recording r = rec.recording();
        QVERIFY2(r.toneOnset(played, from, 0.1) >= 0, "the chosen song was not heard");
        QVERIFY(r.level(1000, from, r.size()) < 0.02);
    }
}

MUSIK_TEST_MAIN(TestFullDisk)
#include "tst_fulldisk.moc"
