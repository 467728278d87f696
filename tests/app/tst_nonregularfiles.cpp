// Things that are not regular files where a list file, a song or a slot's file belongs (a
// pipe, a device, a folder), and lines of megabytes in a list: each is refused or passed over
// at once with the usual message, the window never freezes, and nothing on disk grows or is
// lost.
#include "continuous/helpers.h"
#include "playlists/listview.h"
#include "singles/slotview.h"
#include "support/notices.h"
#include "support/odd_fixtures.h"

#include <QDir>
#include <QStyledItemDelegate>

namespace {
enum class Place { ListFileAtStart, ListFileLoaded, SongInTheList, SongDoubleClicked, SlotFile };

// The largest file in a folder, in bytes.
qint64 largestFile(const QString& folder) {
    qint64 largest = 0;
    for (const QFileInfo& fi : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden))
        largest = std::max(largest, fi.size());
    return largest;
}

QString shownText(ListBox* list, int row) {
    auto* delegate = static_cast<QStyledItemDelegate*>(list->itemDelegate());
    return delegate->displayText(list->entry(row), QLocale());
}
} // namespace

class TestSpecialFiles : public QObject {
    Q_OBJECT
private slots:
    void refusedAtOnce_data();
    void refusedAtOnce();
    void hugeLinesKeptShownShortAndPassedOver();
};

void TestSpecialFiles::refusedAtOnce_data() {
    QTest::addColumn<QString>("thing"); // "fifo", "folder" (both made at test time) or a device
    QTest::addColumn<Place>("place");
    QTest::addColumn<QString>("box"); // the box's text, the thing's path as %1
    const QString cannotOpen = QString::fromUtf8("Datei %1 kann nicht geöffnet werden.");
    const QString notPlayable =
        QString::fromUtf8("Die Datei %1 kann nicht geöffnet werden: das ist keine gewöhnliche "
                          "Datei (ein Ordner, ein Gerät oder eine Pipe)");
    const QString passedOver =
        QString::fromUtf8("Übersprungen, weil nicht spielbar:\n„%1“ (das ist keine gewöhnliche "
                          "Datei (ein Ordner, ein Gerät oder eine Pipe))");
    QTest::newRow("pipe as the list file at start")
        << "fifo" << Place::ListFileAtStart << cannotOpen;
    QTest::newRow("/dev/zero as the list file at start")
        << "/dev/zero" << Place::ListFileAtStart << cannotOpen;
    QTest::newRow("folder as the list file at start")
        << "folder" << Place::ListFileAtStart << cannotOpen;
    QTest::newRow("pipe loaded as a list") << "fifo" << Place::ListFileLoaded << cannotOpen;
    QTest::newRow("pipe as the next song") << "fifo" << Place::SongInTheList << passedOver;
    QTest::newRow("/dev/zero as the next song")
        << "/dev/zero" << Place::SongInTheList << passedOver;
    QTest::newRow("pipe double-clicked") << "fifo" << Place::SongDoubleClicked << notPlayable;
    QTest::newRow("pipe as a slot's file") << "fifo" << Place::SlotFile << notPlayable;
    QTest::newRow("/dev/zero as a slot's file") << "/dev/zero" << Place::SlotFile << notPlayable;
}

void TestSpecialFiles::refusedAtOnce() {
    QFETCH(QString, thing);
    QFETCH(Place, place);
    QFETCH(QString, box);
    ProgramFolder folder;
    QTemporaryDir elsewhere;
    QString path = thing;
    if (thing == "fifo") path = makeFifo(elsewhere.path(), "pipe.mp3");
    if (thing == "folder") {
        path = elsewhere.filePath("ordner.ls");
        QDir().mkpath(path);
    }
    const ToneFile a = tone(440, 600), b = tone(660, 600);
    const QByteArray working = (a.path + "\r\n" + b.path + "\r\n").toUtf8();
    folder.write("hintergrund.ls", working);
    writeListSettings(
        folder, place == Place::ListFileAtStart ? path : folder.file("hintergrund.ls"), QString());

    QString seen;
    std::unique_ptr<TfrmMusik> frm;
    switch (place) {
    case Place::ListFileAtStart:
        acceptNextMessageBox(nullptr, &seen);
        frm = std::make_unique<TfrmMusik>();
        QCOMPARE(frm->ListBox1->entries(), QStringList{placeholder});
        break;
    case Place::ListFileLoaded:
        frm = std::make_unique<TfrmMusik>();
        typeIntoNextFileDialog(elsewhere.path(), {"pipe.mp3"});
        acceptNextMessageBox(nullptr, &seen);
        clickMenuItem(frm->Listeladen1);
        QCOMPARE(frm->ListBox1->count(), 2);
        break;
    case Place::SongInTheList:
        frm = std::make_unique<TfrmMusik>();
        frm->ListBox1->setEntries({a.path, path, b.path});
        {
            // Told in a notice, as the music has gone on.
            NoticeWatcher notices;
            doubleClickItem(frm->ListBox1, 0);
            QTRY_COMPARE_WITH_TIMEOUT(frm->SongIndex, 3, 5000);
            QCOMPARE(frm->MediaPlayer2->SourceName, b.path);
            VERIFY_STATE(*frm, Player::Background);
            QTRY_VERIFY(!notices.seen.isEmpty());
            seen = notices.seen[0].mid(QString("MP3: ").size());
        }
        break;
    case Place::SongDoubleClicked:
        frm = std::make_unique<TfrmMusik>();
        frm->ListBox1->setEntries({path, b.path});
        acceptNextMessageBox(nullptr, &seen);
        doubleClickItem(frm->ListBox1, 0);
        VERIFY_STATE(*frm, Player::Stopped);
        break;
    case Place::SlotFile:
        frm = std::make_unique<TfrmMusik>();
        frm->SiegerFileName = path;
        acceptNextMessageBox(nullptr, &seen);
        QTest::mouseClick(frm->btnPlaySieger, Qt::LeftButton);
        QCOMPARE(idleDeviation(*frm, folder), QString());
        break;
    }
    QTRY_COMPARE(seen, box.arg(path));
    QCOMPARE(folder.read("hintergrund.ls"), working);
    QVERIFY(largestFile(folder.path()) < 64 * 1024);
}

void TestSpecialFiles::hugeLinesKeptShownShortAndPassedOver() {
    ProgramFolder folder;
    const ToneFile a = tone(440, 600), b = tone(660, 3000); // the test is done before b ends
    const QByteArray oneMegabyte = '/' + QByteArray(1 << 20, 'x') + ".mp3";
    const QByteArray fiveMegabytes(5 << 20, 'y');
    const QByteArray listed = a.path.toUtf8() + "\r\n" + oneMegabyte + "\r\n" + b.path.toUtf8() +
                              "\r\n" + fiveMegabytes + "\r\n" + fiveMegabytes + "\r\n" +
                              fiveMegabytes + "\r\n";
    folder.write("hintergrund.ls", listed);
    writeListSettings(folder, folder.file("hintergrund.ls"), QString());
    TfrmMusik frm;
    frm.show();
    QCOMPARE(frm.ListBox1->count(), 6);
    for (int row : {1, 3, 4, 5})
        QVERIFY(shownText(frm.ListBox1, row).size() <= 300);
    QCOMPARE(shownText(frm.ListBox1, 0), a.path);
    QVERIFY(!frm.ListBox1->grab().isNull()); // paints

    // Played: the huge line is passed over like a missing song, named shortly.
    NoticeWatcher notices;
    doubleClickItem(frm.ListBox1, 0);
    QTRY_COMPARE_WITH_TIMEOUT(frm.SongIndex, 3, 5000);
    QCOMPARE(frm.MediaPlayer2->SourceName, b.path);
    QTRY_VERIFY(!notices.seen.isEmpty());
    const QString seen = notices.seen[0].mid(QString("MP3: ").size());
    QVERIFY(seen.startsWith(QString::fromUtf8("Übersprungen, weil nicht spielbar:\n„/xxx")));
    QVERIFY(seen.size() < 1000);
    clickButton(frm.btnMediaplayer2Stop);

    // Written back: every huge line unchanged.
    frm.ListBox1->selectIndex(2);
    clickMenuItem(frm.SongausPlayListelschen1);
    QByteArray expected = listed;
    expected.replace(b.path.toUtf8() + "\r\n", "");
    QVERIFY(folder.read("hintergrund.ls") == expected);
}

MUSIK_TEST_MAIN(TestSpecialFiles)
#include "tst_nonregularfiles.moc"
