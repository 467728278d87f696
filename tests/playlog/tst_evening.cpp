// The play log as the operator's evening writes it, with the real window and both players on a
// clock the test moves: the rows, their order, players, tags and durations; midnight; the night
// the clocks go back; the setting; a day file that cannot be written.
#include "app/musik.h"
#include "audio/mediaplayer.h"
#include "csv.h"
#include "playlog/playlog.h"
#include "support/audio_fixtures.h"
#include "support/notices.h"
#include "support/offlinewindow.h"
#include "support/tagged_fixtures.h"
#include "support/testenv.h"

#include <QMessageBox>
#include <QPointer>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTimer>

#include <ctime>

namespace {
void doubleClickItem(ListBox* list, int index) {
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, list->entryRect(index).center());
}

// Settings naming the two slots used here and both working lists.
void writeSettings(const ProgramFolder& folder, const QString& sieger, const QString& ehrenrunde,
                   const QByteArray& extra = {}) {
    folder.write("hufklang.INI",
                 "[Musik]\r\nSieger=" + sieger.toUtf8() + "\r\nEhrenrunde=" + ehrenrunde.toUtf8() +
                     "\r\nVolumen1=300\r\nVolumen2=300\r\nHintergrundFileName=" +
                     folder.file("hintergrund.ls").toUtf8() +
                     "\r\nPausenFileName=" + folder.file("pausen.ls").toUtf8() + "\r\n" + extra);
}

void writeList(const ProgramFolder& folder, const char* name, const QStringList& songs) {
    folder.write(name, (songs.join("\r\n") + "\r\n").toUtf8());
}

// Stops the playing "Siegerfanfare" and waits until its row, if any, is written.
void stopSingle(const TfrmMusik& frm) {
    QSignalSpy ended(frm.MediaPlayer1, &MediaPlayer::OnNotify);
    QTest::mouseClick(frm.btnStopSiegerf, Qt::LeftButton);
    QTRY_COMPARE(ended.count(), 1);
    frm.playLog->waitUntilWritten();
}

// The rows of the one day file; fails the test when it does not read cleanly.
QList<QStringList> rowsOf(const QString& path) {
    const PlayLogFile log = readPlayLog(fileBytes(path));
    if (!log.error.isEmpty()) qWarning("%s: %s", qPrintable(path), qPrintable(log.error));
    return log.error.isEmpty() ? log.rows : QList<QStringList>{{"unreadable"}};
}

enum Column { Datum, Beginn, Ende, Dauer, Player, Titel, Interpret, Komponist, Datei };

// The log's wall clock runs with the window's: from now on, as far as the clock was moved.
void followTheClock(OfflineWindow& frm) {
    const QDateTime start = QDateTime::currentDateTime().addMSecs(-frm.elapsedMs());
    frm.playLog->setClock([&frm, start] { return start.addMSecs(frm.elapsedMs()); });
}
} // namespace

class TestEvening : public QObject {
    Q_OBJECT
private slots:
    void eveningInMiniature();
    void midnightStartsANewFile();
    void clocksGoingBackKeepWhatSounded();
    void followsTheSetting_data();
    void followsTheSetting();
    void titleThatCannotPlayIsNoRow();
    void failedWriteIsShownOnceAndTheMusicGoesOn();

private:
    QTemporaryDir music;
};

void TestEvening::eveningInMiniature() {
    const QString auftakt = music.filePath("auftakt.mp3"), walzer = music.filePath("walzer.mp3"),
                  fanfare = music.filePath("fanfare.mp3"),
                  runde = music.filePath("ehrenrunde mix.mp3"), pause = music.filePath("pause.mp3");
    const QString walzerTitle = QString::fromUtf8("Walzer; \"Nr. 2\"");
    makeTaggedTone(auftakt, 440, 800, {"Auftakt", "Die Reiter", "Anna Berg"});
    makeTaggedTone(
        walzer, 660, 8000,
        {walzerTitle, QString::fromUtf8("Kapelle Österreich"), QString::fromUtf8("J. Strauß")});
    makeTaggedTone(fanfare, 880, 6000, {"Fanfare", QString::fromUtf8("Bläser"), {}, true});
    makeTaggedTone(runde, 990, 6000, {});
    // Tagged by ffmpeg, whose frames end in their terminator; titles a spreadsheet would run.
    makeTaggedTone(pause, 1100, 6000, {"-Pause-", "@DJ Paul", {}, false, 4});
    ProgramFolder folder;
    writeList(folder, "hintergrund.ls", {auftakt, walzer});
    writeList(folder, "pausen.ls", {pause});
    writeSettings(folder, fanfare, runde);

    qint64 advanced = 0, siegerFrom = 0, rundeFrom = 0, rundeTo = 0, switched = 0, closed = 0;
    QString today;
    {
        OfflineWindow frm;
        frm.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frm));
        today = QDate::currentDate().toString("dd.MM.yyyy");
        followTheClock(frm);
        const qint64 from = frm.elapsedMs();
        const auto clock = [&frm, from] { return frm.elapsedMs() - from; };
        doubleClickItem(frm.ListBox1, 0);
        // the song advanced to the next
        QVERIFY(frm.advanceUntil([&frm] { return frm.SongIndex == 2; }, 5000));
        advanced = clock();
        frm.advanceMs(300);
        siegerFrom = clock();
        QTest::mouseClick(frm.btnPlaySieger, Qt::LeftButton);
        frm.advanceMs(1600);
        rundeFrom = clock();
        QTest::mouseDClick(frm.edtEhrenrunde, Qt::LeftButton); // supersedes the fanfare
        QVERIFY(frm.btnStopEhrenrunde->isEnabled());
        frm.advanceMs(1200);
        rundeTo = clock();
        QTest::mouseClick(frm.btnStopEhrenrunde, Qt::LeftButton); // stopped early
        frm.advanceMs(300);
        switched = clock();
        doubleClickItem(frm.ListBox2, 0); // switches lists
        QCOMPARE(frm.AktiveListe, frm.ListBox2);
        frm.advanceMs(1000);
        closed = clock();
        frm.close(); // the break song still plays
        frm.playLog->waitUntilWritten();
    }

    QCOMPARE(dayFiles(folder.path()).size(), 1);
    const QList<QStringList> rows = rowsOf(folder.file(dayFiles(folder.path())[0]));
    struct Expected {
        QString player;
        QStringList tags;
        QString file;
        qint64 heardMs;
    };
    const QList<Expected> expected = {
        {"Hintergrund Musik", {"Auftakt", "Die Reiter", "Anna Berg"}, auftakt, 800},
        {"Siegerfanfare",
         {"Fanfare", QString::fromUtf8("Bläser"), ""},
         fanfare,
         rundeFrom - siegerFrom},
        {"Ehrenrunde", {"ehrenrunde mix", "", ""}, runde, rundeTo - rundeFrom},
        {"Hintergrund Musik",
         {walzerTitle, QString::fromUtf8("Kapelle Österreich"), QString::fromUtf8("J. Strauß")},
         walzer,
         switched - advanced},
        {"Pausen Musik", {"'-Pause-", "'@DJ Paul", ""}, pause, closed - switched},
    };
    QCOMPARE(rows.size(), expected.size());
    for (int i = 0; i < rows.size(); ++i) {
        const QStringList& r = rows[i];
        const Expected& e = expected[i];
        const QString where = QString("row %1: %2").arg(i + 1).arg(r.join('|'));
        QVERIFY2(r[Player] == e.player, qPrintable(where));
        QVERIFY2(r.mid(Titel, 3) == e.tags, qPrintable(where));
        QVERIFY2(r[Datei] == e.file, qPrintable(where)); // never the copy that played
        QVERIFY2(r[Datum] == today, qPrintable(where));
        const int seconds = spreadsheetSeconds(r[Dauer]);
        QVERIFY2(qAbs(seconds - e.heardMs / 1000.0) <= 1.0,
                 qPrintable(where + QString(", heard %1 ms").arg(e.heardMs)));
        const QTime begin = QTime::fromString(r[Beginn], "HH:mm:ss");
        const QTime end = QTime::fromString(r[Ende], "HH:mm:ss");
        QVERIFY2(begin.isValid() && end.isValid(), qPrintable(where));
        QVERIFY2(qAbs(begin.secsTo(end) - seconds) <= 2, qPrintable(where));
    }
}

void TestEvening::midnightStartsANewFile() {
    const QString fanfare = music.filePath("mitternacht.mp3");
    makeTaggedTone(fanfare, 880, 6000, {"Mitternacht", {}, {}});
    ProgramFolder folder;
    writeSettings(folder, fanfare, {});
    OfflineWindow frm;
    frm.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frm));
    QDateTime now(QDate(2024, 7, 6), QTime(23, 59, 58));
    frm.playLog->setClock([&now] { return now; });

    // Started before midnight, stopped after it: the day it began.
    QTest::mouseClick(frm.btnPlaySieger, Qt::LeftButton);
    frm.advanceMs(700);
    now = QDateTime(QDate(2024, 7, 7), QTime(0, 0, 1));
    stopSingle(frm);
    QTest::mouseClick(frm.btnPlaySieger, Qt::LeftButton);
    frm.advanceMs(700);
    now = QDateTime(QDate(2024, 7, 7), QTime(0, 0, 4));
    stopSingle(frm);

    QCOMPARE(dayFiles(folder.path()),
             QStringList({"Protokoll 2024-07-06.csv", "Protokoll 2024-07-07.csv"}));
    const auto before = rowsOf(folder.file("Protokoll 2024-07-06.csv"));
    const auto after = rowsOf(folder.file("Protokoll 2024-07-07.csv"));
    QCOMPARE(before.size(), 1);
    QCOMPARE(after.size(), 1);
    QCOMPARE(before[0].mid(0, 3), QStringList({"06.07.2024", "23:59:58", "00:00:01"}));
    QCOMPARE(after[0].mid(0, 3), QStringList({"07.07.2024", "00:00:01", "00:00:04"}));
    QCOMPARE(after[0][Titel], QString("Mitternacht"));
}

// At 3:00 summer time the clocks go back to 2:00: a title across it ends before it began by
// the wall clock, and its duration is still what sounded, for a stopped title and for one
// that plays when the window closes.
void TestEvening::clocksGoingBackKeepWhatSounded() {
    const QByteArray zone = qgetenv("TZ");
    qputenv("TZ", "Europe/Berlin");
    tzset();
    const auto restore = qScopeGuard([&zone] {
        zone.isNull() ? qunsetenv("TZ") : qputenv("TZ", zone);
        tzset();
    });
    const QString fanfare = music.filePath("zeitumstellung.mp3");
    makeTaggedTone(fanfare, 880, 6000, {"Zeitumstellung", {}, {}});
    ProgramFolder folder;
    writeSettings(folder, fanfare, {});
    // 2024-10-27 02:59:58 summer time and 02:00:04 winter time, six seconds later.
    const qint64 before =
        QDateTime(QDate(2024, 10, 27), QTime(0, 59, 58), Qt::UTC).toSecsSinceEpoch();
    QDateTime now = QDateTime::fromSecsSinceEpoch(before);
    QCOMPARE(now.toString("HH:mm:ss t"), QString("02:59:58 CEST"));
    const QDateTime after = QDateTime::fromSecsSinceEpoch(before + 6);
    QCOMPARE(after.toString("HH:mm:ss t"), QString("02:00:04 CET"));
    {
        OfflineWindow frm;
        frm.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frm));
        frm.playLog->setClock([&now] { return now; });
        QTest::mouseClick(frm.btnPlaySieger, Qt::LeftButton);
        const qint64 sounded = frm.elapsedMs();
        frm.advanceMs(2300);
        now = after;
        stopSingle(frm);
        const qint64 stoppedAfter = frm.elapsedMs() - sounded;

        now = QDateTime::fromSecsSinceEpoch(before);
        QTest::mouseClick(frm.btnPlaySieger, Qt::LeftButton);
        frm.advanceMs(3300);
        now = after;
        frm.close();
        frm.playLog->waitUntilWritten();

        const auto rows = rowsOf(folder.file("Protokoll 2024-10-27.csv"));
        QCOMPARE(rows.size(), 2);
        for (const QStringList& r : rows)
            QCOMPARE(r.mid(0, 3), QStringList({"27.10.2024", "02:59:58", "02:00:04"}));
        QVERIFY2(qAbs(spreadsheetSeconds(rows[0][Dauer]) - stoppedAfter / 1000.0) <= 1.0,
                 qPrintable(rows[0].join('|')));
        QVERIFY2(qAbs(spreadsheetSeconds(rows[1][Dauer]) - 3.3) <= 1.0,
                 qPrintable(rows[1].join('|')));
    }
}

void TestEvening::followsTheSetting_data() {
    QTest::addColumn<QByteArray>("setting");
    QTest::addColumn<int>("changedTo"); // -1: left as it is
    QTest::addColumn<bool>("logged");
    QTest::newRow("on by default") << QByteArray() << -1 << true;
    QTest::newRow("off in the settings file") << QByteArray("Protokoll=0\r\n") << -1 << false;
    QTest::newRow("switched off") << QByteArray("Protokoll=1\r\n") << 0 << false;
    QTest::newRow("switched on") << QByteArray("Protokoll=0\r\n") << 1 << true;
}

void TestEvening::followsTheSetting() {
    QFETCH(QByteArray, setting);
    QFETCH(int, changedTo);
    QFETCH(bool, logged);
    const QString fanfare = music.filePath("einstellung.mp3");
    if (!QFile::exists(fanfare)) makeTaggedTone(fanfare, 880, 3000, {});
    ProgramFolder folder;
    writeSettings(folder, fanfare, {}, setting);
    OfflineWindow frm;
    frm.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frm));
    if (changedTo >= 0) {
        Options changed = frm.options;
        changed.playLog = changedTo == 1;
        frm.setOptions(changed);
    }
    QTest::mouseClick(frm.btnPlaySieger, Qt::LeftButton);
    frm.advanceMs(700);
    stopSingle(frm);
    QCOMPARE(dayFiles(folder.path()).size(), logged ? 1 : 0);
}

void TestEvening::titleThatCannotPlayIsNoRow() {
    const QString good = music.filePath("gut.mp3");
    makeTaggedTone(good, 880, 3000, {"Gut", {}, {}});
    ProgramFolder folder;
    writeSettings(folder, good, corruptMp3File());
    OfflineWindow frm;
    frm.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frm));
    QString text;
    acceptNextMessageBox(nullptr, &text);
    QTest::mouseClick(frm.btnPlayEhrenrunde, Qt::LeftButton);
    QVERIFY(text.contains("kann nicht ge"));
    QTest::mouseClick(frm.btnPlaySieger, Qt::LeftButton);
    frm.advanceMs(700);
    stopSingle(frm);
    QCOMPARE(dayFiles(folder.path()).size(), 1);
    const auto rows = rowsOf(folder.file(dayFiles(folder.path())[0]));
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0][Titel], QString("Gut"));
}

void TestEvening::failedWriteIsShownOnceAndTheMusicGoesOn() {
    QStringList songs;
    for (int i = 0; i < 3; ++i) {
        songs << music.filePath(QString("kurz%1.mp3").arg(i));
        if (!QFile::exists(songs.last())) makeTaggedTone(songs.last(), 500 + 200 * i, 500, {});
    }
    ProgramFolder folder;
    writeList(folder, "hintergrund.ls", songs);
    writeSettings(folder, {}, {});
    const QString dayFile = folder.file("Protokoll 2024-07-06.csv");
    QVERIFY(QDir().mkpath(dayFile)); // a folder where the day file belongs
    OfflineWindow frm;
    frm.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frm));
    frm.playLog->setClock([] { return QDateTime(QDate(2024, 7, 6), QTime(20, 0)); });
    int starts = 0;
    connect(frm.MediaPlayer2, &MediaPlayer::playStarted, [&starts] { ++starts; });

    // Told once, in a notice that holds back nothing, while the songs go on.
    NoticeWatcher notices;
    doubleClickItem(frm.ListBox1, 0);
    // The first song's row goes to the writer, whose failure comes back on its own time.
    QVERIFY(frm.advanceUntil([&starts] { return starts >= 2; }, 5000));
    QTRY_VERIFY_WITH_TIMEOUT(!notices.seen.isEmpty(), 10000);
    QVERIFY(!QApplication::activeModalWidget());
    const int afterNotice = starts;
    QVERIFY(frm.advanceUntil([&] { return starts >= afterNotice + 4; }, 10000));
    frm.playLog->waitUntilWritten();
    // Proves that no second notice follows: the watcher looks every 5 ms.
    QTest::qWait(20);
    QCOMPARE(notices.seen,
             QStringList({QString("MP3: Das Protokoll %1 kann nicht geschrieben werden: das "
                                  "ist ein Ordner.")
                              .arg(dayFile)}));
    QVERIFY(frm.AutoWeiter);
}

MUSIK_TEST_MAIN(TestEvening)
#include "tst_evening.moc"
