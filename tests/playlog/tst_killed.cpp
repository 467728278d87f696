// A program killed mid-evening loses at most the rows of what was sounding: every earlier row
// stays whole and the day file still reads cleanly, also after the next session appends.
#include "app/musik.h"
#include "csv.h"
#include "support/offlinewindow.h"
#include "support/tagged_fixtures.h"
#include "support/testenv.h"

#include <QProcess>
#include <QRandomGenerator>
#include <csignal>
#include <cstdio>

namespace {
// Child mode: play the background list, whose short songs each add a row, until killed; on the
// offline clock as fast as the machine runs it, so the rows come while the writer still writes.
[[noreturn]] void playLoop(const QString& folder) {
    Application::setExeName(folder + "hufklang"); // folder ends in a separator
    OfflineWindow frm;
    frm.ListBox1->selectIndex(0);
    frm.ListBox1DblClick(frm.ListBox1);
    std::fputs("playing\n", stdout);
    std::fflush(stdout);
    for (;;)
        frm.advanceMs(OfflineWindow::stepMs);
}

// All rows of every day file (a run across midnight writes two), or the first read error.
PlayLogFile allRows(const QString& folder) {
    PlayLogFile all;
    for (const QString& name : dayFiles(folder)) {
        const PlayLogFile day = readPlayLog(fileBytes(folder + name));
        if (!day.error.isEmpty()) return {{}, name + ": " + day.error};
        all.rows += day.rows;
    }
    return all;
}
} // namespace

class TestKilled : public QObject {
    Q_OBJECT
private slots:
    void killedMidEveningKeepsEveryEarlierRow();
};

void TestKilled::killedMidEveningKeepsEveryEarlierRow() {
    QTemporaryDir music;
    QStringList songs;
    for (int i = 0; i < 3; ++i) {
        songs << music.filePath(QString("lied %1.mp3").arg(i));
        makeTaggedTone(songs.last(), 500 + 200 * i, 400,
                       {QString("Lied; \"%1\"").arg(i), "Kapelle", "Komponist"});
    }
    ProgramFolder folder;
    folder.write("hintergrund.ls", (songs.join("\r\n") + "\r\n").toUtf8());
    folder.write("hufklang.INI", ("[Musik]\r\nVolumen2=200\r\nHintergrundFileName=" +
                                  folder.file("hintergrund.ls") + "\r\n")
                                     .toUtf8());

    QList<QStringList> kept;
    for (int round = 0; round < 3; ++round) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), {"--play-loop", folder.path()});
        QVERIFY(child.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(child.canReadLine(), 20000);
        // A few songs, then a kill at a moment of no particular kind.
        QTRY_VERIFY_WITH_TIMEOUT(allRows(folder.path()).rows.size() >= kept.size() + 2, 20000);
        QTest::qWait(QRandomGenerator::global()->bounded(0, 400));
        ::kill(pid_t(child.processId()), SIGKILL);
        QVERIFY(child.waitForFinished());

        const PlayLogFile now = allRows(folder.path());
        QVERIFY2(now.error.isEmpty(), qPrintable(now.error));
        QVERIFY(now.rows.size() > kept.size());
        QCOMPARE(now.rows.mid(0, kept.size()), kept); // no earlier row changed or lost
        for (const QStringList& row : now.rows.mid(kept.size())) {
            QVERIFY2(songs.contains(row[8]), qPrintable(row.join('|')));
            QVERIFY2(row[5].startsWith("Lied; \"") && row[7] == "Komponist",
                     qPrintable(row.join('|')));
        }
        kept = now.rows;
    }
}

int main(int argc, char** argv) {
    if (argc == 3 && QByteArray(argv[1]) == "--play-loop") {
        Application app(argc, argv);
        playLoop(QString::fromLocal8Bit(argv[2]));
    }
    Application app(argc, argv);
    TestKilled tc;
    return QTest::qExec(&tc, argc, argv);
}
#include "tst_killed.moc"
