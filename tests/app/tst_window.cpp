// The main window at start, on the offline clock, and its settings file: start state, reading with
// defaults and clamping, writing all eight keys, and a save that the system refuses; the controls
// growing with the window.
#include "app/musik.h"
#include "support/offlinewindow.h"
#include "support/testenv.h"

#include <QFileDialog>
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
    void controlsGrowWithTheWindow_data();
    void controlsGrowWithTheWindow();
    void firstSizeComesBackExactly();
    void controlMadeLaterFollows();
    void tabFollowsTheDesign();
    void fileDialogsAskAsDesigned_data();
    void fileDialogsAskAsDesigned();
};

namespace {
// Resizes the shown window and waits until it has its new size.
bool resizeTo(TfrmMusik& frm, QSize size) {
    frm.resize(size);
    const bool done = QTest::qWaitFor([&] { return frm.size() == size; });
    QCoreApplication::processEvents();
    return done;
}
} // namespace

void TestWindow::firstStartShowsStartState() {
    ProgramFolder folder;
    OfflineWindow frm;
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
        OfflineWindow frm;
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
    OfflineWindow frm;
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
    OfflineWindow frm;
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
    OfflineWindow frm;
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
        OfflineWindow frm;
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

void TestWindow::controlsGrowWithTheWindow_data() {
    QTest::addColumn<QSize>("window");
    QTest::addColumn<QRect>("play");      // btnPlaySieger in its slot
    QTest::addColumn<int>("playType");    // its type, in pixels
    QTest::addColumn<QRect>("group");     // GroupBox2 in the window
    QTest::addColumn<int>("captionType"); // Label9, 24 pixels in the design
    QTest::addColumn<QRect>("preListen"); // the pre-listen bar, made after the design
    // At the design's size the design itself; a window larger in one direction only keeps it,
    // centred. The factor is min(width / 945, height / 702): 1400 x 970 gives 1.3818, the
    // design 1306 px wide with 47 px on either side.
    QTest::newRow("first size") << QSize(945, 702) << QRect(8, 66, 80, 26) << 11
                                << QRect(312, 8, 617, 657) << 24 << QRect(8, 669, 929, 26);
    QTest::newRow("smaller") << QSize(800, 600) << QRect(8, 66, 80, 26) << 11
                             << QRect(312, 8, 617, 657) << 24 << QRect(8, 669, 929, 26);
    QTest::newRow("wider only") << QSize(1890, 702) << QRect(8, 66, 80, 26) << 11
                                << QRect(784, 8, 617, 657) << 24 << QRect(480, 669, 929, 26);
    QTest::newRow("maximised on 1400 x 970")
        << QSize(1400, 970) << QRect(11, 91, 111, 36) << 15 << QRect(478, 11, 853, 908) << 33
        << QRect(58, 924, 1284, 36);
    QTest::newRow("twice") << QSize(1890, 1404) << QRect(16, 132, 160, 52) << 22
                           << QRect(624, 16, 1234, 1314) << 48 << QRect(16, 1338, 1858, 52);
}

void TestWindow::controlsGrowWithTheWindow() {
    QFETCH(QSize, window);
    QFETCH(QRect, play);
    QFETCH(int, playType);
    QFETCH(QRect, group);
    QFETCH(int, captionType);
    QFETCH(QRect, preListen);
    ProgramFolder folder;
    OfflineWindow frm;
    frm.show();
    QVERIFY(resizeTo(frm, window));
    QCOMPARE(frm.btnPlaySieger->geometry(), play);
    QCOMPARE(frm.btnPlaySieger->font().pixelSize(), playType);
    QCOMPARE(frm.Label16->font().pixelSize(), playType);
    QCOMPARE(frm.GroupBox2->geometry(), group);
    QCOMPARE(frm.Label9->font().pixelSize(), captionType);
    QCOMPARE(frm.findChild<QWidget*>("PrelistenBar")->geometry(), preListen);
    // The text still fits its control as it did in the design.
    QVERIFY(frm.Label9->fontMetrics().horizontalAdvance(frm.Label9->text()) <= frm.Label9->width());
    // Nothing is cut off where the window holds the design.
    const bool holdsDesign = window.expandedTo(TfrmMusik::designSize) == window;
    for (QWidget* w : frm.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (holdsDesign && !w->isWindow())
            QVERIFY2(frm.rect().contains(w->geometry()), qPrintable(w->objectName()));
}

// Every control, made by the design or after it, stands and reads exactly as before once the
// window is back at its first size; a bar's mark set while the window was large is as small as
// the design's.
void TestWindow::firstSizeComesBackExactly() {
    ProgramFolder folder;
    OfflineWindow frm;
    frm.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frm));
    auto snapshot = [&frm] {
        QStringList shown;
        for (QWidget* w : frm.findChildren<QWidget*>())
            if (!w->window()->parentWidget())
                shown << QString("%1 %2,%3 %4x%5 %6px")
                             .arg(w->objectName())
                             .arg(w->x())
                             .arg(w->y())
                             .arg(w->width())
                             .arg(w->height())
                             .arg(w->font().pixelSize());
        return shown;
    };
    const QStringList before = snapshot();
    QVERIFY(resizeTo(frm, {1400, 970}));
    QVERIFY(snapshot() != before);
    QVERIFY(resizeTo(frm, {1011, 755}));
    QVERIFY(resizeTo(frm, TfrmMusik::designSize));
    QCOMPARE(snapshot(), before);

    QVERIFY(resizeTo(frm, {1400, 970}));
    frm.ProgressBar3->setMark("anderes Gerät");
    QCOMPARE(frm.ProgressBar3->font().pixelSize(), 12);
    QVERIFY(resizeTo(frm, TfrmMusik::designSize));
    QCOMPARE(frm.ProgressBar3->font().pixelSize(), 9);
}

// A control made or moved by code while the window is large is placed in the design's pixels
// as every other, and grows with them.
void TestWindow::controlMadeLaterFollows() {
    ProgramFolder folder;
    OfflineWindow frm;
    frm.show();
    QVERIFY(resizeTo(frm, {1400, 970}));
    auto* late = new QLabel("später", frm.Panel7);
    late->setGeometry(184, 216, 100, 26);
    late->show();
    QTRY_COMPARE(late->geometry(), QRect(254, 298, 138, 36));
    QCOMPARE(late->font().pixelSize(), 15);
    late->move(8, 4);
    QVERIFY(resizeTo(frm, {1890, 1404}));
    QCOMPARE(late->geometry(), QRect(16, 8, 200, 52));
    QVERIFY(resizeTo(frm, TfrmMusik::designSize));
    QCOMPARE(late->geometry(), QRect(8, 4, 100, 26));
    QCOMPARE(late->font().pixelSize(), 11);
}

// Tab walks the slots from top to bottom, each file name, chooser, Play and Stop, then the
// volume and "Einstellungen…", then both lists and the music's volume: the order in which the
// design makes its controls.
void TestWindow::tabFollowsTheDesign() {
    ProgramFolder folder;
    OfflineWindow frm;
    const QStringList design = {"edtEroeffnung",
                                "btnAuswahlEroeffnung",
                                "btnPlayEroeffnung",
                                "btnStopEroeffnung",
                                "edtEinritt",
                                "btnAuswahlEinritt",
                                "btnPlayEinritt",
                                "btnStopEinritt",
                                "edtSieferfanfare",
                                "btnAuswahlSieger",
                                "btnPlaySieger",
                                "btnStopSiegerf",
                                "edtEhrenrunde",
                                "btnAuswahlEhrenrunde",
                                "btnPlayEhrenrunde",
                                "btnStopEhrenrunde",
                                "TrackBarPlayer1",
                                "btnEinstellungen",
                                "ListBox1",
                                "btnMediaPlayer2Start",
                                "btnMediaplayer2Stop",
                                "ListBox2",
                                "btnMediaPlayer2PausenMusikStart",
                                "btnMediaPlayer2PausenMusikStop",
                                "TrackBarPlayer2"};
    QStringList chain;
    for (QWidget* w = frm.nextInFocusChain(); w != &frm && chain.size() < design.size();
         w = w->nextInFocusChain())
        if (w->focusPolicy() & Qt::TabFocus) chain << w->objectName();
    QCOMPARE(chain, design);
}

void TestWindow::fileDialogsAskAsDesigned_data() {
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("saves");
    const QString music = "musik (*.mp3 *.wav *.flac *.ogg *.oga *.opus *.m4a)";
    const QString songs = "mp3 (*.mp3 *.wav *.flac *.ogg *.oga *.opus *.m4a)";
    const QString choose = QString::fromUtf8(
        "Musik auswählen (zur Mehrfachauswahl Strg- oder Shift Taste gedrückt halten)");
    const int one = QFileDialog::ExistingFile;
    const int several = QFileDialog::ExistingFiles;
    for (const char* slot :
         {"openDialogEroeffnung", "OpenDialogEinritt", "openDialogsieger", "OpenDialogEhrenrunde"})
        QTest::newRow(slot) << slot << QString::fromUtf8("MP3 öffnen") << music << one << false;
    QTest::newRow("OpenDialogHintergrund")
        << "OpenDialogHintergrund" << choose << songs << several << false;
    QTest::newRow("OpenDialogPause") << "OpenDialogPause" << choose << songs << several << false;
    QTest::newRow("SaveDialog1") << "SaveDialog1"
                                 << "Liste speichern unter:  Name eingeben ohne Dateiendung"
                                 << "Musiklisten (*.lst)" << int(QFileDialog::AnyFile) << true;
    QTest::newRow("OpenDialog1") << "OpenDialog1" << QString() << "Musiklisten (*.lst)"
                                 << int(QFileDialog::AnyFile) << false;
}

// Each chooser opens its own dialog with its own title, filter, choice of one or several, and
// only the list's save dialog saves.
void TestWindow::fileDialogsAskAsDesigned() {
    QFETCH(QString, dialog);
    QFETCH(QString, title);
    QFETCH(QString, filter);
    QFETCH(int, mode);
    QFETCH(bool, saves);
    ProgramFolder folder;
    TfrmMusik frm;
    auto* d = frm.findChild<FileDialog*>(dialog);
    QVERIFY(d);
    QString shownTitle;
    QStringList shownFilters;
    int shownMode = -1;
    bool shownSaves = false;
    answerNextModal([&](QWidget* modal) {
        if (auto* shown = qobject_cast<QFileDialog*>(modal)) {
            shownTitle = shown->windowTitle();
            shownFilters = shown->nameFilters();
            shownMode = shown->fileMode();
            shownSaves = shown->acceptMode() == QFileDialog::AcceptSave;
        }
        modal->close();
    });
    QVERIFY(!d->Execute());
    if (!title.isNull()) QCOMPARE(shownTitle, title); // else Qt's own, in the system's language
    QCOMPARE(shownFilters, QStringList{filter});
    QCOMPARE(shownMode, mode);
    QCOMPARE(shownSaves, saves);
}

MUSIK_TEST_MAIN(TestWindow)
#include "tst_window.moc"
