// A journal left by a crash, its checksum right, that names something odd as the title that
// sounded (a pipe, a device, a folder): the lost play's row is still written, titled with the
// file's name, the evening's rows follow it, and the window closes without waiting on it.
#include "app/musik.h"
#include "audio/mediaplayer.h"
#include "playlog/csv.h"
#include "playlog/playlog.h"
#include "playlog/playlogrow.h"
#include "resume/journal.h"
#include "resume/showjournal.h"
#include "support/odd_fixtures.h"
#include "support/offlinewindow.h"
#include "support/testenv.h"

#include <QDir>
#include <QSignalSpy>

class TestOddJournal : public QObject {
    Q_OBJECT
private slots:
    void crashedTitleOfAnOddKind_data();
    void crashedTitleOfAnOddKind();
};

void TestOddJournal::crashedTitleOfAnOddKind_data() {
    QTest::addColumn<QString>("thing");
    for (const char* thing : {"fifo", "device", "folder"})
        QTest::newRow(thing) << QString(thing);
}

void TestOddJournal::crashedTitleOfAnOddKind() {
    QFETCH(QString, thing);
    ProgramFolder folder;
    QTemporaryDir elsewhere;
    QString odd = elsewhere.filePath("fanfare.mp3");
    if (thing == "fifo") makeFifo(elsewhere.path(), "fanfare.mp3");
    if (thing == "device") makeDeviceNode(elsewhere.path(), "fanfare.mp3");
    if (thing == "folder") QVERIFY(QDir().mkpath(odd));
    const QDateTime now = QDateTime::currentDateTime();
    JournalEntry crashed;
    crashed.writtenAt = now.addSecs(-1);
    crashed.single = "Siegerfanfare";
    crashed.singleFile = odd;
    crashed.singleStarted = now.addSecs(-10);
    crashed.singleHeardMs = 9000;
    folder.write(ShowJournal::fileName, encodeJournal(crashed));
    const ToneFile a = tone(440, 400);
    folder.write("hufklang.INI", "[Musik]\r\nSieger=" + a.path.toUtf8() + "\r\n");
    {
        OfflineWindow frm;
        frm.show();
        QSignalSpy ended(frm.MediaPlayer1, &MediaPlayer::OnNotify);
        QTest::mouseClick(frm.btnPlaySieger, Qt::LeftButton);
        QVERIFY(frm.advanceUntil([&ended] { return ended.count() == 1; }, 5000));
        // The lost play's tags are not waited for: both rows reach the disk.
        QVERIFY(frm.playLog->waitUntilWritten(5000));
        frm.close();
    }
    const PlayLogFile day =
        readPlayLog(fileBytes(folder.file(playLogFileName(QDate::currentDate()))));
    QVERIFY2(day.error.isEmpty(), qPrintable(day.error));
    QCOMPARE(day.rows.size(), 2);
    QCOMPARE(day.rows[0][5], QString("fanfare"));
    QCOMPARE(day.rows[0][8], odd);
    QCOMPARE(day.rows[1][8], a.path);
}

MUSIK_TEST_MAIN(TestOddJournal)
#include "tst_oddjournal.moc"
