// File work that stalls, as on a USB stick that hangs: a copy that a start depends on is given
// up in time and the title plays from where it lies, a file whose reads never answer is
// refused in time with the usual message, and the window never freezes.
#include "continuous/helpers.h"
#include "singles/slotview.h"
#include "support/notices.h"
#include "support/stallingfolder.h"

#include <QElapsedTimer>
#include <QTimer>

namespace {
// How long a start may hold the window here: the bounds of a copy and an open, with room for
// a busy machine. The folder is released after watchdogMs, so a start that waits for the disk
// takes longer than that.
constexpr qint64 startBoundMs = 2500;
constexpr int watchdogMs = 6000;

enum class Place { SlotFile, SongDoubleClicked, NextSong };
enum class Stall { Reads, Everything }; // the file's reads, or even a look at it

// The longest time the window's event loop did not run while the object lived: a timer that
// should tick every 10 ms, and the largest gap between its ticks.
class FreezeWatch {
public:
    FreezeWatch() {
        timer.setInterval(10);
        QObject::connect(&timer, &QTimer::timeout,
                         [this] { longest = std::max(longest, sinceTick.restart()); });
        sinceTick.start();
        timer.start();
    }
    qint64 longestMs() {
        QTest::qWait(20);
        return longest;
    }

private:
    QTimer timer;
    QElapsedTimer sinceTick;
    qint64 longest = 0;
};
} // namespace

class TestStalls : public QObject {
    Q_OBJECT
private slots:
    void titlePlaysFromWhereItLiesWhenItsCopyStalls();
    void unreadableFileIsRefusedInTime_data();
    void unreadableFileIsRefusedInTime();
};

void TestStalls::titlePlaysFromWhereItLiesWhenItsCopyStalls() {
    ProgramFolder folder;
    StallingFolder stick;
    if (!stick.mounted()) QSKIP("no FUSE here");
    // The copy's place lies on the stick; the fanfare itself on the laptop's disk.
    QVERIFY(QFile::link(stick.stalledName("xc3.mp3"), folder.file("xc3.mp3")));
    const ToneFile fanfare = tone(660, 3000);
    TfrmMusik frm;
    frm.show();
    frm.SiegerFileName = fanfare.path;
    stick.releaseAfter(watchdogMs);
    QElapsedTimer took;
    took.start();
    QTest::mouseClick(frm.btnPlaySieger, Qt::LeftButton);
    QVERIFY2(took.elapsed() < startBoundMs, qPrintable(QString::number(took.elapsed())));
    QCOMPARE(frm.MediaPlayer1->FileName, fanfare.path);
    QVERIFY(frm.MediaPlayer1->DeviceID() != 0);
    QTRY_VERIFY(frm.MediaPlayer1->Position() > 500);
    clickButton(frm.btnStopSiegerf);
}

void TestStalls::unreadableFileIsRefusedInTime_data() {
    QTest::addColumn<Place>("place");
    QTest::addColumn<Stall>("stall");
    QTest::addColumn<QString>("box"); // the file's path as %1
    const QString refused = QString::fromUtf8("Die Datei %1 kann nicht geöffnet werden: der "
                                              "Datenträger antwortet nicht rechtzeitig");
    const QString passedOver =
        QString::fromUtf8("Übersprungen, weil nicht spielbar:\n„%1“ (") + refused + ")";
    QTest::newRow("slot's file") << Place::SlotFile << Stall::Reads << refused + '.';
    QTest::newRow("slot's file, even a look")
        << Place::SlotFile << Stall::Everything << refused + '.';
    QTest::newRow("song double-clicked")
        << Place::SongDoubleClicked << Stall::Reads << refused + '.';
    QTest::newRow("next song") << Place::NextSong << Stall::Reads << passedOver;
    QTest::newRow("next song, even a look") << Place::NextSong << Stall::Everything << passedOver;
}

void TestStalls::unreadableFileIsRefusedInTime() {
    QFETCH(Place, place);
    QFETCH(Stall, stall);
    QFETCH(QString, box);
    ProgramFolder folder;
    StallingFolder stick;
    if (!stick.mounted()) QSKIP("no FUSE here");
    const QString unreadable =
        stall == Stall::Reads ? stick.unreadableFile() : stick.stalledName("fanfare.mp3");
    const ToneFile a = tone(440, 600), b = tone(660, 3000);
    TfrmMusik frm;
    frm.show();
    stick.releaseAfter(watchdogMs);
    // What the operator's own action meets comes in a box, what an advance meets in a notice.
    QString seen;
    if (place != Place::NextSong) acceptNextMessageBox(nullptr, &seen);
    NoticeWatcher notices;
    FreezeWatch watch;
    switch (place) {
    case Place::SlotFile:
        frm.SiegerFileName = unreadable;
        QTest::mouseClick(frm.btnPlaySieger, Qt::LeftButton);
        break;
    case Place::SongDoubleClicked:
        frm.ListBox1->setEntries({unreadable, b.path});
        doubleClickItem(frm.ListBox1, 0);
        break;
    case Place::NextSong:
        frm.ListBox1->setEntries({a.path, unreadable, b.path});
        doubleClickItem(frm.ListBox1, 0);
        QTRY_COMPARE_WITH_TIMEOUT(frm.SongIndex, 3, 5000);
        break;
    }
    if (place == Place::NextSong)
        QTRY_COMPARE(notices.seen.value(0), "MP3: " + box.arg(unreadable));
    else
        QTRY_COMPARE(seen, box.arg(unreadable));
    if (place == Place::NextSong) {
        QCOMPARE(frm.MediaPlayer2->SourceName, b.path);
        VERIFY_STATE(frm, Player::Background);
        clickButton(frm.btnMediaplayer2Stop);
    } else if (place == Place::SongDoubleClicked) {
        VERIFY_STATE(frm, Player::Stopped);
    } else {
        QCOMPARE(idleDeviation(frm, folder), QString());
    }
    const qint64 longest = watch.longestMs();
    QVERIFY2(longest < startBoundMs, qPrintable(QString::number(longest) + " ms"));
}

MUSIK_TEST_MAIN(TestStalls)
#include "tst_stalls.moc"
