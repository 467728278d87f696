// The four single-title slots driven through the window: choosing a file, Play, Stop, the
// restart by double-click, a start without a file or with one that is gone, an open failure,
// and a title's own end.
#include "platform/exception.h"
#include "platform/log.h"
#include "slotview.h"
#include "support/audio_fixtures.h"
#include "support/notices.h"
#include "support/offlinewindow.h"
#include "vocabulary/timetext.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>

namespace {

// A distinct three-second tone for each slot.
QString slotTone(int index) {
    return tone(400 + 200 * index, 3000).path;
}

QByteArray bytesOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void giveFiles(TfrmMusik& frm, int withoutFile = -1) {
    const auto views = slotViews(frm);
    for (int i = 0; i < 4; ++i)
        frm.*views[i].field = i == withoutFile ? QString() : slotTone(i);
}

void answerFileDialog(const QString& path) {
    answerNextModal([path](QWidget* w) {
        auto* dialog = qobject_cast<QFileDialog*>(w);
        if (!dialog) qFatal("expected a file dialog, got %s", w->metaObject()->className());
        if (path.isEmpty()) {
            dialog->reject();
            return;
        }
        // The operator goes to the folder and types the name; selectFile() would leave a
        // focused name field empty.
        auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
        if (!name) qFatal("file dialog without a name field");
        const QFileInfo file(path);
        dialog->setDirectory(file.absolutePath());
        name->setText(file.fileName());
        static_cast<QDialog*>(dialog)->accept();
    });
}
} // namespace

class TestSlots : public QObject {
    Q_OBJECT
private slots:
    void choosing_data();
    void choosing();
    void choosingWhilePlayingKeepsTheTitle();
    void playAndStop_data();
    void playAndStop();
    void startWithoutCopy_data();
    void startWithoutCopy();
    void goneFileIsMarkedAtStartAndLeavesThePlayingTitle();
    void doubleClick_data();
    void doubleClick();
    void openFailureNamesTheChosenFile_data();
    void openFailureNamesTheChosenFile();
    void startWhoseNoticeComesAtOnceStaysIdle();
    void titleReturnsToIdleAtItsEnd();
};

void TestSlots::choosing_data() {
    QTest::addColumn<int>("slot");
    QTest::addColumn<bool>("accept");
    QTest::newRow("Eröffnungsmusik") << 0 << true;
    QTest::newRow("Einritt") << 1 << true;
    QTest::newRow("Siegerfanfare") << 2 << true;
    QTest::newRow("Ehrenrunde") << 3 << true;
    QTest::newRow("Einritt cancelled") << 1 << false;
}

void TestSlots::choosing() {
    QFETCH(int, slot);
    QFETCH(bool, accept);
    ProgramFolder folder;
    const QString before = "/alt/vorher.mp3";
    folder.write("hufklang.INI", "[Musik]\r\nEroeffnung=" + before.toUtf8() + "\r\nEinritt=" +
                                     before.toUtf8() + "\r\nSieger=" + before.toUtf8() +
                                     "\r\nEhrenrunde=" + before.toUtf8() + "\r\n");
    const QByteArray settingsBefore = folder.read("hufklang.INI");
    OfflineWindow frm;
    frm.show();
    frm.FormActivate(&frm);
    const SlotView s = slotViews(frm)[slot];
    const QString chosen = folder.file("Fanfare Nr. 1.mp3");
    folder.write("Fanfare Nr. 1.mp3", bytesOf(slotTone(0)));

    answerFileDialog(accept ? chosen : QString());
    QTest::mouseClick(s.chooser, Qt::LeftButton);

    if (!accept) {
        QCOMPARE(frm.*s.field, before);
        QCOMPARE(s.edit->text(), QString("vorher.mp3"));
        QCOMPARE(folder.read("hufklang.INI"), settingsBefore);
        return;
    }
    QCOMPARE(frm.*s.field, chosen);
    QCOMPARE(s.edit->text(), QString("Fanfare Nr. 1.mp3"));
    const QByteArray settings = folder.read("hufklang.INI");
    QVERIFY2(settings.contains("\r\n" + s.key.toUtf8() + "=" + chosen.toUtf8() + "\r\n"),
             settings.constData());
    for (const SlotView& other : slotViews(frm))
        if (other.key != s.key) QCOMPARE(frm.*other.field, before);
}

void TestSlots::choosingWhilePlayingKeepsTheTitle() {
    ProgramFolder folder;
    OfflineWindow frm;
    frm.show();
    giveFiles(frm);
    const auto views = slotViews(frm);
    QTest::mouseClick(views[0].play, Qt::LeftButton);
    QCOMPARE(playingDeviation(frm, folder, 0), QString());
    const QString chosen = tone(1500, 500).path;
    answerFileDialog(chosen);
    QTest::mouseClick(views[2].chooser, Qt::LeftButton);
    QVERIFY(folder.read("hufklang.INI").contains("\r\nSieger=" + chosen.toUtf8() + "\r\n"));
    const int position = frm.MediaPlayer1->Position();
    frm.advanceMs(400);
    QVERIFY(frm.MediaPlayer1->Position() > position + 300);
    QCOMPARE(playingDeviation(frm, folder, 0), QString());
}

void TestSlots::playAndStop_data() {
    QTest::addColumn<int>("slot");
    QTest::newRow("Eröffnungsmusik") << 0;
    QTest::newRow("Einritt") << 1;
    QTest::newRow("Siegerfanfare") << 2;
    QTest::newRow("Ehrenrunde") << 3;
}

void TestSlots::playAndStop() {
    QFETCH(int, slot);
    ProgramFolder folder;
    OfflineWindow frm;
    frm.show();
    QCOMPARE(idleDeviation(frm, folder), QString());
    giveFiles(frm);
    const auto views = slotViews(frm);
    // Copies of the other slots left by an earlier run go at the stop as well.
    for (const SlotView& s : views)
        folder.write(s.copy, "alt");

    QTest::mouseClick(views[slot].play, Qt::LeftButton);
    QCOMPARE(playingDeviation(frm, folder, slot), QString());
    QCOMPARE(frm.MediaPlayer1->TrackLength(1), 3000);
    QCOMPARE(folder.read(views[slot].copy), bytesOf(frm.*views[slot].field));
    // The remaining time, counting down.
    QCOMPARE(views[slot].label->text(), QString("0:03 min."));
    CLOCK_TRY_COMPARE(frm, views[slot].label->text(), QString("0:02 min."), 5000);
    QVERIFY(views[slot].bar->value() >= 1000);
    QCOMPARE(playingDeviation(frm, folder, slot), QString());

    QTest::mouseClick(views[slot].stop, Qt::LeftButton);
    QCOMPARE(idleDeviation(frm, folder), QString());
    // The stopped title's notice changes nothing, and a second stop is silent.
    NoModalGuard guard;
    frm.advanceMs(50);
    frm.btnStopEroeffnungClick(&frm);
    QCOMPARE(idleDeviation(frm, folder), QString());
    QCOMPARE(guard.seen, QString());
}

void TestSlots::startWithoutCopy_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("leftover");
    QTest::addColumn<QStringList>("told");
    const QStringList nothing;
    const QStringList gone{"Datei fehlt: weg.mp3"};
    QTest::newRow("no file chosen: nothing") << QString() << false << nothing;
    QTest::newRow("chosen file gone: told") << "weg.mp3" << false << gone;
    QTest::newRow("no file, copy of an earlier run") << QString() << true << nothing;
    QTest::newRow("file gone, copy of an earlier run") << "weg.mp3" << true << gone;
}

void TestSlots::startWithoutCopy() {
    QFETCH(QString, file);
    QFETCH(bool, leftover);
    QFETCH(QStringList, told);
    ProgramFolder folder;
    startLogFile(folder.path());
    if (leftover) folder.write("xc2.mp3", bytesOf(slotTone(1)));
    OfflineWindow frm;
    frm.show();
    frm.EinrittFileName = file.isEmpty() ? QString() : folder.file(file);
    NoModalGuard guard;
    NoticeWatcher notices;
    QTest::mouseClick(frm.btnPlayEinritt, Qt::LeftButton);
    frm.advanceMs(50);
    QCOMPARE(guard.seen, QString());
    QCOMPARE(idleDeviation(frm, folder, false), QString());
    // A file that is gone is told in a notice that takes no keys, marked and logged.
    QTRY_COMPARE(notices.seen, told);
    QCOMPARE(frm.edtEinritt->isMissing(), !told.isEmpty());
    QCOMPARE(frm.edtEinritt->toolTip(), told.isEmpty() ? QString() : QString("Datei fehlt"));
    QCOMPARE(folder.read("hufklang.log").contains(folder.file("weg.mp3").toUtf8()),
             !told.isEmpty());
    QCOMPARE(QApplication::focusWidget() == nullptr ||
                 QApplication::focusWidget()->window() == &frm,
             true);
}

void TestSlots::goneFileIsMarkedAtStartAndLeavesThePlayingTitle() {
    ProgramFolder folder;
    const QString gone = folder.file("weg.mp3");
    folder.write("hufklang.INI", "[Musik]\r\nEinritt=" + gone.toUtf8() +
                                     "\r\nSieger=" + slotTone(2).toUtf8() + "\r\n");
    OfflineWindow frm;
    frm.show();
    QTRY_VERIFY(frm.edtEinritt->isMissing());
    QVERIFY(!frm.edtSieferfanfare->isMissing());
    QVERIFY(frm.edtEinritt->font().strikeOut());

    QTest::mouseClick(frm.btnPlaySieger, Qt::LeftButton);
    frm.advanceMs(400);
    QVERIFY(frm.MediaPlayer1->Position() > 300);
    NoticeWatcher notices;
    // The restart of a slot whose file is gone leaves the title that sounds.
    QTest::mouseDClick(frm.edtEinritt, Qt::LeftButton);
    QTRY_COMPARE(notices.seen, QStringList{"Datei fehlt: weg.mp3"});
    QCOMPARE(playingDeviation(frm, folder, 2), QString());

    // Back in its place, it plays, and the mark goes.
    QFile::copy(slotTone(1), gone);
    QTest::mouseDClick(frm.edtEinritt, Qt::LeftButton);
    QCOMPARE(playingDeviation(frm, folder, 1), QString());
    QVERIFY(!frm.edtEinritt->isMissing());
    QVERIFY(!frm.edtEinritt->font().strikeOut());
}

void TestSlots::doubleClick_data() {
    QTest::addColumn<int>("playing"); // -1: idle
    QTest::addColumn<int>("clicked");
    QTest::addColumn<int>("withoutFile");
    QTest::addColumn<int>("expected"); // -1: idle
    QTest::newRow("on the playing slot") << 0 << 0 << -1 << 0;
    QTest::newRow("on another slot") << 0 << 2 << -1 << 2;
    QTest::newRow("on a slot without a file") << 1 << 3 << 3 << -1;
    QTest::newRow("while idle") << -1 << 3 << -1 << 3;
}

void TestSlots::doubleClick() {
    QFETCH(int, playing);
    QFETCH(int, clicked);
    QFETCH(int, withoutFile);
    QFETCH(int, expected);
    ProgramFolder folder;
    OfflineWindow frm;
    frm.show();
    giveFiles(frm, withoutFile);
    const auto views = slotViews(frm);
    if (playing >= 0) {
        QTest::mouseClick(views[playing].play, Qt::LeftButton);
        frm.advanceMs(1600);
        QVERIFY(frm.MediaPlayer1->Position() > 1500);
    }
    QTest::mouseDClick(views[clicked].edit, Qt::LeftButton);
    if (expected < 0) {
        QCOMPARE(idleDeviation(frm, folder), QString());
        return;
    }
    QCOMPARE(playingDeviation(frm, folder, expected), QString());
    QVERIFY2(frm.MediaPlayer1->Position() < 900, "not started from the beginning");
    for (const SlotView& s : views)
        if (s.copy != views[expected].copy) QVERIFY(!folder.exists(s.copy));
    // No late notice of the stopped title resets the new one.
    frm.advanceMs(1100);
    QVERIFY(frm.MediaPlayer1->Position() > 1000);
    QCOMPARE(playingDeviation(frm, folder, expected), QString());
}

void TestSlots::openFailureNamesTheChosenFile_data() {
    QTest::addColumn<QString>("file");
    QTest::newRow("text named .mp3") << notMp3File();
    QTest::newRow("no MPEG frame") << corruptMp3File();
}

void TestSlots::openFailureNamesTheChosenFile() {
    QFETCH(QString, file);
    ProgramFolder folder;
    OfflineWindow frm;
    frm.show();
    frm.SiegerFileName = file;
    QString title, text;
    acceptNextMessageBox(&title, &text);
    QTest::mouseClick(frm.btnPlaySieger, Qt::LeftButton);
    QCOMPARE(title, QString("MP3"));
    // The operator chose `file`, not the copy the player opened.
    MediaPlayer device(frm.clock());
    device.FileName = folder.file("xc3.mp3");
    device.SourceName = file;
    QString deviceText;
    try {
        device.Open();
    } catch (const Exception& e) {
        deviceText = e.message();
    }
    QVERIFY(deviceText.contains(file));
    QCOMPARE(text, errorBoxText(deviceText));
    QCOMPARE(idleDeviation(frm, folder, false), QString());

    // The next start of the slot replaces the copy and plays.
    frm.SiegerFileName = slotTone(2);
    QTest::mouseClick(frm.btnPlaySieger, Qt::LeftButton);
    QCOMPARE(playingDeviation(frm, folder, 2), QString());
}

void TestSlots::startWhoseNoticeComesAtOnceStaysIdle() {
    ProgramFolder folder;
    OfflineWindow frm;
    frm.show();
    giveFiles(frm);
    // A notice already waiting is handled by the start's own processing of pending events and
    // returns the single titles to idle before the start shows its slot as playing.
    frm.MediaPlayer1->FileName = tone(300, 500).path;
    frm.MediaPlayer1->Open();
    frm.MediaPlayer1->Play();
    frm.MediaPlayer1->Stop();
    frm.btnPlayEinrittClick(&frm);
    QCOMPARE(idleDeviation(frm, folder), QString());
}

void TestSlots::titleReturnsToIdleAtItsEnd() {
    ProgramFolder folder;
    OfflineWindow frm;
    frm.show();
    frm.EhrenrundeFileName = tone(700, 600).path;
    QTest::mouseClick(frm.btnPlayEhrenrunde, Qt::LeftButton);
    QCOMPARE(playingDeviation(frm, folder, 3), QString());
    frm.advanceMs(1000);
    QCOMPARE(idleDeviation(frm, folder), QString());
}

MUSIK_TEST_MAIN(TestSlots)
#include "tst_slots.moc"
