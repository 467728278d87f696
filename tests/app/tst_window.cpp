// The main window at start and its settings file: start state, reading with defaults and
// clamping, writing all eight keys, and a save that the system refuses.
#include "app/musik.h"
#include "support/testenv.h"

#include <QMessageBox>

namespace {
const QByteArray freshSettings = "[Musik]\r\nEroeffnung=\r\nEinritt=\r\nSieger=\r\nEhrenrunde=\r\n"
                                 "Volumen2=100\r\nVolumen1=100\r\nHintergrundFileName=\r\n"
                                 "PausenFileName=\r\n";
}

class TestWindow : public QObject {
    Q_OBJECT
private slots:
    void firstStartShowsStartState();
    void closingWritesAllKeys();
    void volumesAreReadAndClamped_data();
    void volumesAreReadAndClamped();
    void otherSectionsAndKeysSurvive();
    void activationShowsFileNames();
    void refusedSaveKeepsOldFile();
};

void TestWindow::firstStartShowsStartState() {
    ProgramFolder folder;
    TfrmMusik frm;
    QCOMPARE(frm.objectName(), QString("frmMusik"));
    QCOMPARE(frm.windowTitle(), QString("Hufklang"));
    QCOMPARE(frm.size(), QSize(945, 702));
    for (Edit* e : {frm.edtEroeffnung, frm.edtEinritt, frm.edtSieferfanfare, frm.edtEhrenrunde})
        QVERIFY(e->text().isEmpty());
    QCOMPARE(frm.TrackBarPlayer1->value(), 100);
    QCOMPARE(frm.TrackBarPlayer2->value(), 100);
    for (ListBox* l : {frm.ListBox1, frm.ListBox2}) {
        QCOMPARE(l->entries(), QStringList{"hier rechts klicken um Musik auszuwählen"});
        QCOMPARE(l->selectedIndex(), -1);
    }
    QCOMPARE(frm.Label16->text(), QString("Ges.: 0"));
    QCOMPARE(frm.Label17->text(), QString("Ges.: 0"));
    for (QPushButton* b :
         {frm.btnStopEroeffnung, frm.btnStopEinritt, frm.btnStopSiegerf, frm.btnStopEhrenrunde,
          frm.btnMediaplayer2Stop, frm.btnMediaPlayer2PausenMusikStop})
        QVERIFY(!b->isEnabled());
    for (QPushButton* b :
         {frm.btnPlayEroeffnung, frm.btnPlayEinritt, frm.btnPlaySieger, frm.btnPlayEhrenrunde,
          frm.btnMediaPlayer2Start, frm.btnMediaPlayer2PausenMusikStart, frm.btnAuswahlEroeffnung})
        QVERIFY(b->isEnabled());
    for (QWidget* w : std::initializer_list<QWidget*>{
             frm.ProgressBar1, frm.ProgressBar2, frm.ProgressBar3, frm.ProgressBar4,
             frm.ProgressBar5, frm.ProgressBar6, frm.Label8, frm.Label10, frm.Label11, frm.Label12,
             frm.Label13, frm.Label14})
        QVERIFY(w->isHidden());
    for (Panel* p : {frm.Panel5, frm.Panel6, frm.Panel10, frm.Panel11, frm.Panel12, frm.Panel13})
        QCOMPARE(p->color(), QColor(0, 0, 255));
    QVERIFY(!frm.Timer1->isActive());
    QCOMPARE(frm.Timer1->interval(), 500);
    QVERIFY(!frm.Timer2->isActive());
    QCOMPARE(frm.Timer2->interval(), 250);
    QCOMPARE(frm.AktiveListe, nullptr);
    QCOMPARE(frm.SongIndex, 0);
    QCOMPARE(frm.DragIndex, 0);
    QCOMPARE(frm.AutoWeiter, false);
    QVERIFY(!folder.exists("hufklang.INI"));

    QStringList captions;
    for (QAction* a : frm.PopupHintergrundMusik->actions())
        captions << a->text();
    QCOMPARE(captions, QStringList({" neue Play List erstellen", "an die Play List anfügen",
                                    "Song aus Play List löschen", "Playlist mischen",
                                    "Liste speichern unter", "Liste laden"}));
    captions.clear();
    for (QAction* a : frm.PopupMenuPausenMusik->actions())
        captions << a->text();
    QCOMPARE(captions, QStringList({" neue Play List erstellen", "an Play List anfügen",
                                    "Song aus Play List loeschen", "Playlist mischen",
                                    "Liste speichern unter", "Liste laden"}));
    QCOMPARE(frm.SaveDialog1->directory().absolutePath() + '/', folder.path());
    QCOMPARE(frm.findChild<QObject*>("edtSieferfanfare"), frm.edtSieferfanfare);
}

void TestWindow::closingWritesAllKeys() {
    ProgramFolder folder;
    {
        TfrmMusik frm;
        frm.show();
        QVERIFY(frm.close());
    }
    QCOMPARE(folder.read("hufklang.INI"), freshSettings);
}

void TestWindow::volumesAreReadAndClamped_data() {
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<int>("position");
    QTest::newRow("-5") << QByteArray("Volumen1=-5\r\nVolumen2=-5\r\n") << 0;
    QTest::newRow("2000") << QByteArray("Volumen1=2000\r\nVolumen2=2000\r\n") << 1000;
    QTest::newRow("5000") << QByteArray("Volumen1=5000\r\nVolumen2=5000\r\n") << 1000;
    QTest::newRow("abc") << QByteArray("Volumen1=abc\r\nVolumen2=abc\r\n") << 100;
    QTest::newRow("empty") << QByteArray("Volumen1=\r\nVolumen2=\r\n") << 100;
    QTest::newRow("missing") << QByteArray() << 100;
    QTest::newRow("350") << QByteArray("volumen1= 350 \r\nVOLUMEN2=350\r\n") << 350;
}

void TestWindow::volumesAreReadAndClamped() {
    QFETCH(QByteArray, stored);
    QFETCH(int, position);
    ProgramFolder folder;
    folder.write("hufklang.INI", "[Musik]\r\n" + stored);
    TfrmMusik frm;
    QCOMPARE(frm.TrackBarPlayer1->value(), position);
    QCOMPARE(frm.TrackBarPlayer2->value(), position);
    frm.EinstellungenSpeichern();
    const QByteArray saved = folder.read("hufklang.INI");
    QVERIFY(saved.contains("Volumen1=" + QByteArray::number(position) + "\r\n"));
    QVERIFY(saved.contains("Volumen2=" + QByteArray::number(position) + "\r\n"));
}

void TestWindow::otherSectionsAndKeysSurvive() {
    ProgramFolder folder;
    folder.write("hufklang.INI", "[Vorne]\r\nx=1\r\n[musik]\r\nUnbekannt=bleibt\r\n"
                                 "SIEGER=/m/fanfare.mp3\r\n\r\n[Hinten]\r\ny=2\r\n");
    TfrmMusik frm;
    QCOMPARE(frm.SiegerFileName, QString("/m/fanfare.mp3"));
    frm.EinstellungenSpeichern();
    QCOMPARE(folder.read("hufklang.INI"),
             QByteArray("[Vorne]\r\nx=1\r\n[musik]\r\nUnbekannt=bleibt\r\n"
                        "Sieger=/m/fanfare.mp3\r\nEroeffnung=\r\nEinritt=\r\nEhrenrunde=\r\n"
                        "Volumen2=100\r\nVolumen1=100\r\nHintergrundFileName=\r\n"
                        "PausenFileName=\r\n\r\n[Hinten]\r\ny=2\r\n"));
}

void TestWindow::activationShowsFileNames() {
    ProgramFolder folder;
    folder.write("hufklang.INI", "[Musik]\r\nEroeffnung=" + folder.file("auf.mp3").toUtf8() +
                                     "\r\nEhrenrunde=/e/r.mp3\r\n");
    TfrmMusik frm;
    QVERIFY(frm.edtEroeffnung->text().isEmpty());
    frm.edtEroeffnung->setText("getippt");
    frm.FormActivate(&frm);
    QCOMPARE(frm.edtEroeffnung->text(), QString("auf.mp3"));
    QCOMPARE(frm.edtEhrenrunde->text(), QString("r.mp3"));
    QCOMPARE(frm.edtEinritt->text(), QString());
    QCOMPARE(frm.openDialogEroeffnung->directory().absolutePath() + '/', folder.path());
}

void TestWindow::refusedSaveKeepsOldFile() {
    if (isUnprivilegedChild()) {
        Application::setExeName(childFolder() + "/hufklang");
        TfrmMusik frm;
        frm.show();
        frm.TrackBarPlayer1->setValue(700);
        QString text;
        acceptNextMessageBox(nullptr, &text);
        QVERIFY(frm.close()); // the window closes although its save failed
        QCOMPARE(text, "In " + childFolder() + "/hufklang.INI kann nicht geschrieben werden.");
        return;
    }
    ProgramFolder folder;
    const QByteArray old = "[Musik]\r\nVolumen1=300\r\n";
    folder.write("hufklang.INI", old);
    QVERIFY(runTestFunctionAsNobody("refusedSaveKeepsOldFile", folder.path().chopped(1)));
    QCOMPARE(folder.read("hufklang.INI"), old);
}

MUSIK_TEST_MAIN(TestWindow)
#include "tst_window.moc"
