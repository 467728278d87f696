// Odd names at the window: bytes that are not UTF-8 in the settings and a list are shown
// readably, played, and written back byte for byte; a name with a line break is refused when
// chosen, one with a quote is taken; settings that begin with a byte order mark are read.
#include "continuous/helpers.h"
#include "playlists/listview.h"
#include "singles/slotview.h"
#include "support/odd_fixtures.h"
#include "support/recorder.h"

#include <QStyledItemDelegate>

namespace {
QString shownText(ListBox* list, int row) {
    auto* delegate = static_cast<QStyledItemDelegate*>(list->itemDelegate());
    return delegate->displayText(list->entry(row), QLocale());
}

enum class Chooser { Slot, ListAppend };
} // namespace

class TestOddNames : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void bytesKeptShownAndPlayed_data();
    void bytesKeptShownAndPlayed();
    void namesWhenChosen_data();
    void namesWhenChosen();
    void settingsWithByteOrderMarkAreRead();

private:
    Recorder rec;
};

void TestOddNames::initTestCase() {
    QVERIFY2(rec.start(), "parec records nothing");
}

void TestOddNames::bytesKeptShownAndPlayed_data() {
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QString>("shown");
    QTest::newRow("Latin-1") << QByteArray("Caf\xe9.mp3") << QString::fromUtf8("Café.mp3");
    QTest::newRow("Windows-1252") << QByteArray("\x84Hymne\x93 \x80.mp3")
                                  << QString::fromUtf8("„Hymne“ €.mp3");
    QTest::newRow("UTF-8") << QByteArray("Gr\xc3\xbc\xc3\x9f"
                                         "e.mp3")
                           << QString::fromUtf8("Grüße.mp3");
}

void TestOddNames::bytesKeptShownAndPlayed() {
    QFETCH(QByteArray, name);
    QFETCH(QString, shown);
    ProgramFolder folder;
    QTemporaryDir music;
    const ToneFile first = tone(440, 600);
    const QString odd = copyNamedByBytes(tone(660, 600).path, music.path(), name);
    const QByteArray oddBytes = QFile::encodeName(music.path()) + '/' + name;
    const QByteArray listed = first.path.toUtf8() + "\r\n" + oddBytes + "\r\n";
    folder.write("hintergrund.ls", listed);
    const QByteArray settings = "[Musik]\r\nEroeffnung=\r\nEinritt=\r\nSieger=" + oddBytes +
                                "\r\nEhrenrunde=\r\nVolumen2=800\r\nVolumen1=800\r\n"
                                "HintergrundFileName=" +
                                folder.file("hintergrund.ls").toUtf8() + "\r\nPausenFileName=\r\n";
    folder.write("hufklang.INI", settings);

    TfrmMusik frm;
    frm.show();
    frm.FormActivate(&frm);
    auto guard = std::make_unique<NoModalGuard>();
    QCOMPARE(frm.edtSieferfanfare->text(), shown);
    QCOMPARE(shownText(frm.ListBox1, 1), music.path() + '/' + shown);

    // The slot plays it.
    QTest::mouseClick(frm.btnPlaySieger, Qt::LeftButton);
    QVERIFY(frm.btnStopSiegerf->isEnabled());
    QTest::mouseClick(frm.btnStopSiegerf, Qt::LeftButton);

    // The list plays it after the first song, through its copy.
    const int64_t from = rec.now();
    doubleClickItem(frm.ListBox1, 0);
    QTRY_COMPARE_WITH_TIMEOUT(frm.SongIndex, 2, 5000);
    QCOMPARE(frm.MediaPlayer2->SourceName, odd);
    const int64_t until = rec.now() + Recorder::toFrames(300);
    QTRY_VERIFY_WITH_TIMEOUT(rec.frames() > until, 5000);
    const Recording r = rec.recording();
    QVERIFY2(r.toneOnset(660, r.toneOnset(440, from, 0.1), 0.1) >= 0, "not heard");
    clickButton(frm.btnMediaplayer2Stop);
    QCOMPARE(guard->seen, QString());
    guard.reset();

    // Written back byte for byte: a saved list, and the settings at the close.
    typeIntoNextFileDialog(folder.path(), {"kopie.lst"});
    clickMenuItem(frm.Listspeichernunter1);
    QCOMPARE(folder.read("kopie.lst"), listed);
    QVERIFY(frm.close());
    QCOMPARE(folder.read("hufklang.INI"), settings);
}

void TestOddNames::namesWhenChosen_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<Chooser>("chooser");
    QTest::addColumn<bool>("taken");
    const QString quoted = "Sieger \"live\".mp3", broken = "Zeile\nzwei.mp3";
    QTest::newRow("quote, slot") << quoted << Chooser::Slot << true;
    QTest::newRow("quote, list") << quoted << Chooser::ListAppend << true;
    QTest::newRow("line break, slot") << broken << Chooser::Slot << false;
    QTest::newRow("line break, list") << broken << Chooser::ListAppend << false;
}

void TestOddNames::namesWhenChosen() {
    QFETCH(QString, name);
    QFETCH(Chooser, chooser);
    QFETCH(bool, taken);
    ProgramFolder folder;
    QTemporaryDir music;
    const QString path = music.filePath(name);
    QVERIFY(QFile::copy(tone(660, 600).path, path));
    TfrmMusik frm;
    frm.show();

    typeIntoNextFileDialog(music.path(), {name});
    QString seen;
    if (!taken) acceptNextMessageBox(nullptr, &seen);
    if (chooser == Chooser::Slot)
        QTest::mouseClick(frm.btnAuswahlSieger, Qt::LeftButton);
    else
        clickMenuItem(frm.andiePlayListanfgen1);

    if (taken) {
        const QByteArray written =
            folder.read(chooser == Chooser::Slot ? "hufklang.INI" : "hintergrund.ls");
        QVERIFY2(written.contains(path.toUtf8() + "\r\n"), written.constData());
        if (chooser == Chooser::Slot) QCOMPARE(frm.edtSieferfanfare->text(), name);
        if (chooser == Chooser::ListAppend) QCOMPARE(frm.ListBox1->entries().last(), path);
        return;
    }
    QTRY_COMPARE(seen, QString::fromUtf8("Ein Dateiname mit Zeilenumbruch kann nicht gespeichert "
                                         "werden, bitte die Datei umbenennen:\n„%1“.")
                           .arg(music.path() + QString::fromUtf8("/Zeile↵zwei.mp3")));
    QCOMPARE(frm.SiegerFileName, QString());
    QCOMPARE(frm.ListBox1->entries(), QStringList{placeholder});
    QVERIFY(!folder.exists("hufklang.INI"));
    QVERIFY(!folder.exists("hintergrund.ls"));
}

void TestOddNames::settingsWithByteOrderMarkAreRead() {
    ProgramFolder folder;
    const QByteArray settings =
        "\xEF\xBB\xBF[Musik]\r\nSieger=/musik/fanfare.mp3\r\nVolumen1=700\r\n";
    folder.write("hufklang.INI", settings);
    TfrmMusik frm;
    QCOMPARE(frm.SiegerFileName, QString("/musik/fanfare.mp3"));
    QCOMPARE(frm.TrackBarPlayer1->value(), 700);
    frm.EinstellungenSpeichern();
    const QByteArray written = folder.read("hufklang.INI");
    QVERIFY(written.startsWith("\xEF\xBB\xBF[Musik]\r\nSieger=/musik/fanfare.mp3\r\nVolumen1=700"));
}

MUSIK_TEST_MAIN(TestOddNames)
#include "tst_oddnames.moc"
