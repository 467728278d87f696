// The way back to an owner's thread, the one writer thread and the end of the program's
// threads: a result never reaches an owner that is gone, every row of the play log reaches its
// file in order while only the newest state waits, and neither a stalled write nor a stalled
// look at a file keeps the program from ending.
#include "app/musik.h"
#include "audio/loudnessmeter.h"
#include "audio/mediaplayer.h"
#include "audio/offlineclock.h"
#include "platform/latestwriter.h"
#include "platform/postback.h"
#include "platform/threads.h"
#include "playlog/csv.h"
#include "playlog/playlog.h"
#include "support/stallingfolder.h"
#include "support/testenv.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>
#include <utility>

namespace {
// An owner whose end the results can see without touching it.
std::atomic<bool> ownerGone = false;
std::atomic<int> ranForGone = 0;

struct Owner : QObject {
    ~Owner() override { ownerGone = true; }
    int results = 0;
    QThread* ranOn = nullptr;
};

// A write that waits until it is let go.
struct Gate {
    std::mutex mutex;
    std::condition_variable changed;
    bool open = false;
    bool entered = false;
    void pass() {
        std::unique_lock lock(mutex);
        entered = true;
        changed.notify_all();
        changed.wait(lock, [this] { return open; });
    }
    void waitEntered() {
        std::unique_lock lock(mutex);
        changed.wait(lock, [this] { return entered; });
    }
    void letGo() {
        std::lock_guard lock(mutex);
        open = true;
        changed.notify_all();
    }
};

// Child mode: the window with a list song on a stick whose every look stalls, closed after a
// second; "ended" once the application object is gone.
int endWhileALookStalls(const QString& folder, const QString& stalledSong, int argc, char** argv) {
    {
        Application app(argc, argv);
        Application::setExeName(folder + "hufklang");
        TfrmMusik frm;
        frm.ListBox1->setEntries({stalledSong});
        frm.show();
        QTimer::singleShot(1000, &frm, &QWidget::close);
        Application::exec();
    }
    std::fputs("ended\n", stdout);
    std::fflush(stdout);
    return 0;
}
} // namespace

class TestThreads : public QObject {
    Q_OBJECT
private slots:
    void resultRunsOnTheOwnersThread();
    void resultForAnOwnerGoneIsDropped_data();
    void resultForAnOwnerGoneIsDropped();
    void playLogKeepsEveryRowOfABurstInOrder();
    void newestStateTakesThePlaceOfTheOneWaiting();
    void stalledWriteHoldsUpNeitherTheLogsEndNorTheProgramsEnd();
    void measurementOfAStalledFileHoldsUpNoEnd();
    void programEndsWhileALookAtAFileStalls();
};

void TestThreads::resultRunsOnTheOwnersThread() {
    Owner owner;
    const PostBack<Owner> back(&owner);
    int accepted = 0;
    std::thread([back, &accepted] {
        for (int i = 0; i < 3; ++i)
            accepted += back.post([](Owner& o) {
                ++o.results;
                o.ranOn = QThread::currentThread();
            });
    }).join();
    QCOMPARE(accepted, 3);
    QCOMPARE(owner.results, 0); // posted, not run on the worker
    QTRY_COMPARE(owner.results, 3);
    QCOMPARE(owner.ranOn, owner.thread());
}

void TestThreads::resultForAnOwnerGoneIsDropped_data() {
    QTest::addColumn<bool>("whilePosting");
    QTest::newRow("posted, then the owner goes") << false;
    // Under the sanitizers a result that ran for the freed owner would be caught here too.
    QTest::newRow("the owner goes while a thread posts") << true;
}

void TestThreads::resultForAnOwnerGoneIsDropped() {
    QFETCH(bool, whilePosting);
    ownerGone = false;
    ranForGone = 0;
    auto* owner = new Owner;
    const PostBack<Owner> back(owner);
    const auto result = [](Owner& o) {
        if (ownerGone)
            ++ranForGone;
        else
            ++o.results;
    };
    std::atomic<int> posted = 0;
    std::thread poster([&] {
        // Until a post is refused: the owner is gone.
        while (back.post(result) && (whilePosting || posted < 100))
            ++posted;
    });
    // A failed check below still ends the poster.
    auto ending = qScopeGuard([&] {
        delete std::exchange(owner, nullptr);
        if (poster.joinable()) poster.join();
    });
    if (whilePosting) {
        QTRY_VERIFY(posted > 1000);
        QCoreApplication::processEvents();
        QVERIFY(owner->results > 0);
    } else {
        poster.join();
    }
    ending.dismiss();
    delete std::exchange(owner, nullptr);
    if (poster.joinable()) poster.join();
    QCoreApplication::processEvents();
    QTest::qWait(50);
    QCOMPARE(ranForGone.load(), 0);
    QVERIFY(!back.post(result));
}

void TestThreads::playLogKeepsEveryRowOfABurstInOrder() {
    ProgramFolder folder;
    OfflineClock clock;
    MediaPlayer singles(clock), music(clock);
    PlayLog log(folder.path(), &singles, &music, nullptr);
    const QDateTime begin = QDateTime::currentDateTime();
    constexpr int rows = 3000;
    for (int i = 0; i < rows; ++i)
        log.addRow(i % 2 ? "Hintergrund Musik" : "Einritt",
                   folder.file(QString("lied%1.mp3").arg(i, 4, 10, QChar('0'))), begin,
                   begin.addSecs(1), 1000);
    QVERIFY(log.waitUntilWritten(60000));
    const PlayLogFile file = readPlayLog(fileBytes(folder.path() + playLogFileName(begin.date())));
    QCOMPARE(file.error, QString());
    QCOMPARE(file.rows.size(), rows);
    for (int i = 0; i < rows; ++i)
        QVERIFY2(file.rows[i].last().endsWith(QString("lied%1.mp3").arg(i, 4, 10, QChar('0'))),
                 qPrintable(QString("row %1: %2").arg(i).arg(file.rows[i].join(';'))));
}

void TestThreads::newestStateTakesThePlaceOfTheOneWaiting() {
    LatestWriter writer("Test");
    Gate gate;
    std::mutex mutex;
    QStringList written;
    const auto write = [&](const QString& what) {
        return [&, what] {
            std::lock_guard lock(mutex);
            written << what;
        };
    };
    writer.append([&] { gate.pass(); });
    gate.waitEntered();
    // Handed over while the disk is busy: the rows all wait, of the states only the newest,
    // in the place of the first one that waited.
    writer.append(write("row 1"));
    writer.replace(write("state A"));
    writer.append(write("row 2"));
    writer.replace(write("state B"));
    writer.append(write("row 3"));
    writer.replace(write("state C"));
    QVERIFY(!writer.waitUntilWritten(50));
    gate.letGo();
    QVERIFY(writer.waitUntilWritten(10000));
    QCOMPARE(written, QStringList({"row 1", "state C", "row 2", "row 3"}));
    // Nothing waits now: a state is written like a row.
    writer.replace(write("state D"));
    writer.append(write("row 4"));
    QVERIFY(writer.waitUntilWritten(10000));
    QCOMPARE(written.mid(4), QStringList({"state D", "row 4"}));
}

void TestThreads::stalledWriteHoldsUpNeitherTheLogsEndNorTheProgramsEnd() {
    StallingFolder stick;
    if (!stick.mounted()) QSKIP("no FUSE here");
    stick.releaseAfter(30000); // a watchdog: the test never hangs for good
    OfflineClock clock;
    MediaPlayer singles(clock), music(clock);
    auto* log = new PlayLog(stick.path(), &singles, &music, nullptr);
    const QDateTime now = QDateTime::currentDateTime();
    // The day file's name is never answered: the row's write hangs.
    ProgramFolder folder;
    log->addRow("Einritt", folder.file("fanfare.mp3"), now, now, 1000);
    log->addRow("Einritt", folder.file("fanfare.mp3"), now, now, 1000);
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression("Das Protokoll in .* wurde beim Beenden nicht "
                                            "rechtzeitig geschrieben"));
    QElapsedTimer took;
    took.start();
    delete log;
    QVERIFY2(took.elapsed() >= PlayLog::endWaitMs && took.elapsed() < PlayLog::endWaitMs + 2000,
             qPrintable(QString::number(took.elapsed())));

    // The program's end waits for its threads with a bound and names the one that hangs.
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression("Beim Beenden liefen noch .*: Protokoll$"));
    took.restart();
    QVERIFY(!endThreads(300));
    QVERIFY2(took.elapsed() < 300 + 2000, qPrintable(QString::number(took.elapsed())));
    QTRY_COMPARE(runningThreads(), 1); // the standing workers were asked and end

    // The disk answers at last (with an error): the writer ends, its failure told to no one.
    stick.release();
    QVERIFY(endThreads(10000));
}

void TestThreads::measurementOfAStalledFileHoldsUpNoEnd() {
    StallingFolder stick;
    if (!stick.mounted()) QSKIP("no FUSE here");
    stick.releaseAfter(30000);
    auto meter = std::make_unique<LoudnessMeter>();
    meter->request(stick.unreadableFile());
    QTest::qWait(300); // its thread waits in the file's first read now
    QElapsedTimer took;
    took.start();
    meter.reset();
    QVERIFY2(took.elapsed() < 1000, qPrintable(QString::number(took.elapsed())));
    stick.release();
    QVERIFY(endThreads(10000));
}

void TestThreads::programEndsWhileALookAtAFileStalls() {
    ProgramFolder folder;
    StallingFolder stick;
    if (!stick.mounted()) QSKIP("no FUSE here");
    stick.releaseAfter(60000);
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                {"--end-while-stalled", folder.path(), stick.stalledName("weg.mp3")});
    QVERIFY(child.waitForStarted());
    // A thread still waits for the stick; the kernel ends the process once the stick lets go.
    QByteArray said;
    QTRY_VERIFY_WITH_TIMEOUT((said += child.readAll()).contains("ended"), 15000);
    stick.release();
    QVERIFY2(child.waitForFinished(10000), "the program did not end");
    QCOMPARE(child.exitCode(), 0);
}

int main(int argc, char** argv) {
    if (argc == 4 && QByteArray(argv[1]) == "--end-while-stalled")
        return endWhileALookStalls(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                                   argc, argv);
    Application app(argc, argv);
    TestThreads tc;
    return QTest::qExec(&tc, argc, argv);
}
#include "tst_threads.moc"
