// Things that are not regular files where a list file, a song or a slot's file belongs (a
// pipe, a device, a folder), and lines of megabytes in a list: each is refused or passed over
// at once with the usual message, the window never freezes, and nothing on disk grows or is
// lost. Such things where the program writes one of its files, directly or through a link,
// are never written to nor replaced. Every device node here is the test's own.
#include "continuous/helpers.h"
#include "platform/errortext.h"
#include "platform/files.h"
#include "platform/log.h"
#include "playlists/listview.h"
#include "playlog/playlog.h"
#include "playlog/playlogrow.h"
#include "resume/showjournal.h"
#include "singles/slotview.h"
#include "support/notices.h"
#include "support/odd_fixtures.h"

#include <QDir>
#include <QSignalSpy>
#include <QStyledItemDelegate>
#include <QTimer>
#include <sys/stat.h>

namespace {
enum class Place { ListFileAtStart, ListFileLoaded, SongInTheList, SongDoubleClicked, SlotFile };
enum class Writer { Settings, List, Journal, PlayLog, SlotCopy, SongCopy, NextSongCopy };

// What is at `path`, links not followed, and where a link leads: that it is the same after a
// run proves that nothing was written over it.
QString kindAt(const QString& path) {
    struct stat st;
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) return "nichts";
    if (S_ISLNK(st.st_mode)) return "Verweis auf " + kindAt(QFile::symLinkTarget(path));
    if (S_ISCHR(st.st_mode)) return QString("Gerät %1").arg(qulonglong(st.st_rdev));
    if (S_ISFIFO(st.st_mode)) return "Pipe";
    if (S_ISDIR(st.st_mode)) return "Ordner";
    return S_ISREG(st.st_mode) ? "Datei" : "anderes";
}

// Puts `thing` at `path`: "device", "fifo", "folder", or "link to device" / "link to fifo"
// with the linked node in `elsewhere`.
void put(const QString& thing, const QString& path, const QString& elsewhere) {
    const QString name = path.section('/', -1);
    if (thing == "device") makeDeviceNode(path.section('/', 0, -2), name);
    if (thing == "fifo") makeFifo(path.section('/', 0, -2), name);
    if (thing == "folder") QDir().mkpath(path);
    if (thing == "link to device") QVERIFY(QFile::link(makeDeviceNode(elsewhere, "knoten"), path));
    if (thing == "link to fifo") QVERIFY(QFile::link(makeFifo(elsewhere, "pipe"), path));
}

// Answers every box that comes up while it lives, keeping their texts.
struct BoxAnswerer {
    QStringList texts;
    QTimer timer;
    BoxAnswerer() {
        QObject::connect(&timer, &QTimer::timeout, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                texts << box->text();
                box->accept();
            }
        });
        timer.start(20);
    }
};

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
    void nothingButAFileIsWrittenOver_data();
    void nothingButAFileIsWrittenOver();
};

void TestSpecialFiles::refusedAtOnce_data() {
    QTest::addColumn<QString>("thing"); // "fifo", "folder" or "device", made at test time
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
    QTest::newRow("device as the list file at start")
        << "device" << Place::ListFileAtStart << cannotOpen;
    QTest::newRow("folder as the list file at start")
        << "folder" << Place::ListFileAtStart << cannotOpen;
    QTest::newRow("pipe loaded as a list") << "fifo" << Place::ListFileLoaded << cannotOpen;
    QTest::newRow("pipe as the next song") << "fifo" << Place::SongInTheList << passedOver;
    QTest::newRow("device as the next song") << "device" << Place::SongInTheList << passedOver;
    QTest::newRow("pipe double-clicked") << "fifo" << Place::SongDoubleClicked << notPlayable;
    QTest::newRow("pipe as a slot's file") << "fifo" << Place::SlotFile << notPlayable;
    QTest::newRow("device as a slot's file") << "device" << Place::SlotFile << notPlayable;
}

void TestSpecialFiles::refusedAtOnce() {
    QFETCH(QString, thing);
    QFETCH(Place, place);
    QFETCH(QString, box);
    ProgramFolder folder;
    QTemporaryDir elsewhere;
    QString path = thing;
    if (thing == "fifo") path = makeFifo(elsewhere.path(), "pipe.mp3");
    if (thing == "device") path = makeDeviceNode(elsewhere.path(), "null.mp3");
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

void TestSpecialFiles::nothingButAFileIsWrittenOver_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<Writer>("writer");
    QTest::addColumn<QString>("thing");
    const QString day = playLogFileName(QDate::currentDate());
    QTest::newRow("settings: link to a device")
        << "hufklang.INI" << Writer::Settings << "link to device";
    QTest::newRow("settings: pipe") << "hufklang.INI" << Writer::Settings << "fifo";
    QTest::newRow("list: device") << "hintergrund.ls" << Writer::List << "device";
    QTest::newRow("list: link to a pipe") << "hintergrund.ls" << Writer::List << "link to fifo";
    QTest::newRow("journal: link to a device")
        << ShowJournal::fileName << Writer::Journal << "link to device";
    QTest::newRow("journal: folder") << ShowJournal::fileName << Writer::Journal << "folder";
    QTest::newRow("play log: device") << day << Writer::PlayLog << "device";
    QTest::newRow("play log: link to a pipe") << day << Writer::PlayLog << "link to fifo";
    QTest::newRow("slot's copy: link to a device")
        << "xc3.mp3" << Writer::SlotCopy << "link to device";
    QTest::newRow("slot's copy: pipe") << "xc3.mp3" << Writer::SlotCopy << "fifo";
    QTest::newRow("song's copy: device") << "temp.mp3" << Writer::SongCopy << "device";
    QTest::newRow("next song's copy: link to a device")
        << "naechster.mp3" << Writer::NextSongCopy << "link to device";
}

void TestSpecialFiles::nothingButAFileIsWrittenOver() {
    QFETCH(QString, name);
    QFETCH(Writer, writer);
    QFETCH(QString, thing);
    ProgramFolder folder;
    QTemporaryDir elsewhere;
    startLogFile(folder.path());
    const ToneFile a = tone(440, 400), b = tone(660, 1500);
    if (writer != Writer::Settings)
        folder.write("hufklang.INI", "[Musik]\r\nSieger=" + a.path.toUtf8() + "\r\n");
    put(thing, folder.file(name), elsewhere.path());
    const QString before = kindAt(folder.file(name));
    BoxAnswerer boxes;
    {
        TfrmMusik frm;
        frm.show();
        switch (writer) {
        case Writer::Settings:
        case Writer::Journal:
            break;
        case Writer::List:
            frm.ListBox1->setEntries({a.path, b.path});
            frm.ListBox1->selectIndex(1);
            clickMenuItem(frm.SongausPlayListelschen1);
            break;
        case Writer::PlayLog:
        case Writer::SlotCopy: {
            QSignalSpy ended(frm.MediaPlayer1, &MediaPlayer::OnNotify);
            QTest::mouseClick(frm.btnPlaySieger, Qt::LeftButton);
            // Played from where it lies, to its end.
            QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, 5000);
            QVERIFY(frm.MediaPlayer1->Error() == 0);
            QVERIFY(frm.playLog->waitUntilWritten(5000));
            break;
        }
        case Writer::SongCopy:
        case Writer::NextSongCopy:
            frm.ListBox1->setEntries({a.path, b.path});
            doubleClickItem(frm.ListBox1, 0);
            QTRY_COMPARE_WITH_TIMEOUT(frm.SongIndex, 2, 5000);
            VERIFY_STATE(frm, Player::Background);
            clickButton(frm.btnMediaplayer2Stop);
            break;
        }
        QVERIFY(frm.showJournal->waitUntilWritten(5000));
        frm.close();
    }
    QCOMPARE(kindAt(folder.file(name)), before);
    const QString log = QString::fromUtf8(folder.read("hufklang.log"));
    const QString cause = thing == "folder" ? errorText(EISDIR) : notRegularCause();
    QVERIFY2(log.contains(name) && log.contains(cause), qPrintable(log));
    // Where the operator's own work is refused, the operator is told.
    if (writer == Writer::Settings || writer == Writer::List)
        QVERIFY2(boxes.texts.join('\n').contains(notRegularCause()),
                 qPrintable(boxes.texts.join('\n')));
}

MUSIK_TEST_MAIN(TestSpecialFiles)
#include "tst_nonregularfiles.moc"
