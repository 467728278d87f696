// The log file under a flood: each area (Qt's own messages among them) writes its first lines
// of a minute and counts the rest, the evening's first lines survive however much follows, and
// nothing but a regular file is ever written as the log.
#include "platform/log.h"
#include "platform/lograte.h"
#include "support/odd_fixtures.h"
#include "support/testenv.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <deque>
#include <sys/stat.h>

namespace {
using Verdict = LogRateLimit::Verdict;

// The terminal stays quiet: the flood is the file's business here.
void quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

qint64 sizeOf(const QString& path) {
    return QFileInfo(path).size();
}
} // namespace

class TestLog : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void eachAreaWritesItsFirstLinesAMinute();
    void floodKeepsTheFirstLines_data();
    void floodKeepsTheFirstLines();
    void onlyAFileIsWrittenAsTheLog_data();
    void onlyAFileIsWrittenAsTheLog();
};

void TestLog::initTestCase() {
    qInstallMessageHandler(quiet);
}

void TestLog::eachAreaWritesItsFirstLinesAMinute() {
    LogRateLimit limit;
    QList<Verdict> flood;
    for (int i = 0; i < LogRateLimit::linesPerMinute + 5; ++i)
        flood << limit.take("qt.network", 1000 + i);
    QCOMPARE(flood.count(Verdict::Write), LogRateLimit::linesPerMinute - 1);
    QCOMPARE(flood[LogRateLimit::linesPerMinute - 1], Verdict::WriteAndCount);
    QCOMPARE(flood.count(Verdict::Count), 5);
    // Another area is not held back by the flood.
    QCOMPARE(limit.take("hufklang.audio", 2000), Verdict::Write);
    QVERIFY(limit.ended(1000 + LogRateLimit::minuteMs - 1).isEmpty());
    // Its minute over, the count is told once and the area writes again.
    const QList<LogRateLimit::Held> held = limit.ended(1000 + LogRateLimit::minuteMs);
    QCOMPARE(held.size(), 1);
    QCOMPARE(held[0].area, QByteArray("qt.network"));
    QCOMPARE(held[0].lines, 5);
    QVERIFY(limit.ended(1000 + 2 * LogRateLimit::minuteMs).isEmpty());
    QCOMPARE(limit.take("qt.network", 1000 + LogRateLimit::minuteMs), Verdict::Write);
}

void TestLog::floodKeepsTheFirstLines_data() {
    QTest::addColumn<int>("areas");
    QTest::addColumn<int>("linesEach");
    QTest::addColumn<int>("messageChars");
    // A refused connection's warning from Qt itself, as thousands of refusals write it.
    QTest::newRow("one of Qt's own warnings 24,389 times") << 0 << 24389 << 0;
    // More areas than any evening has, each writing all it may: megabytes, rotated twice.
    QTest::newRow("many areas, megabytes") << 250 << LogRateLimit::linesPerMinute + 5 << 600;
}

void TestLog::floodKeepsTheFirstLines() {
    QFETCH(int, areas);
    QFETCH(int, linesEach);
    QFETCH(int, messageChars);
    ProgramFolder folder;
    startLogFile(folder.path());
    qCWarning(lcAudio) << "Erste Zeile des Abends";
    std::deque<QByteArray> names;
    std::deque<QLoggingCategory> categories;
    if (areas == 0) {
        for (int i = 0; i < linesEach; ++i)
            qWarning("QIODevice::peek (QTcpSocket): device not open");
    } else {
        const QString filler(messageChars, 'x');
        for (int a = 0; a < areas; ++a) {
            names.push_back("flut." + QByteArray::number(a));
            categories.emplace_back(names.back().constData());
            for (int i = 0; i < linesEach; ++i)
                qCWarning(categories.back()).noquote() << i << filler;
        }
    }
    qCWarning(lcAudio) << "Letzte Zeile";
    const QString log = folder.file("hufklang.log"), older = log + ".1";
    const QString both =
        QString::fromUtf8(folder.read("hufklang.log.1") + folder.read("hufklang.log"));
    QVERIFY(both.contains("Erste Zeile des Abends"));
    QVERIFY(QString::fromUtf8(folder.read("hufklang.log")).contains("Letzte Zeile"));
    QVERIFY(sizeOf(log) <= 1 << 20);
    QVERIFY(sizeOf(older) <= 1 << 20);
    if (areas == 0) {
        QCOMPARE(both.count("QIODevice::peek"), LogRateLimit::linesPerMinute);
        QVERIFY(both.contains("nur gezählt"));
    } else {
        QVERIFY(sizeOf(older) > 0); // it did rotate
        // Each area wrote its share and no more (the first ones lie whole in ".1").
        QCOMPARE(both.count(" flut.0: "), LogRateLimit::linesPerMinute + 1);
    }
}

void TestLog::onlyAFileIsWrittenAsTheLog_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("thing"); // "device", "fifo" or "link to device"
    QTest::newRow("log: device") << "hufklang.log"
                                 << "device";
    QTest::newRow("log: link to a device") << "hufklang.log"
                                           << "link to device";
    QTest::newRow("log: pipe") << "hufklang.log"
                               << "fifo";
    QTest::newRow("older log: device") << "hufklang.log.1"
                                       << "device";
}

void TestLog::onlyAFileIsWrittenAsTheLog() {
    QFETCH(QString, name);
    QFETCH(QString, thing);
    ProgramFolder folder;
    QTemporaryDir elsewhere;
    const QString place = folder.file(name);
    if (thing == "device") makeDeviceNode(folder.path(), name);
    if (thing == "fifo") makeFifo(folder.path(), name);
    if (thing == "link to device")
        QVERIFY(QFile::link(makeDeviceNode(elsewhere.path(), "knoten"), place));
    // A full log, so that the next line moves it.
    if (name != "hufklang.log") folder.write("hufklang.log", QByteArray((1 << 20) - 10, 'a'));
    startLogFile(folder.path());
    qCWarning(lcAudio) << "Eine Zeile";
    struct stat st;
    QVERIFY(::stat(QFile::encodeName(place).constData(), &st) == 0);
    QCOMPARE(S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode), true);
    if (name != "hufklang.log") {
        // Begun anew in place; the device stays.
        QVERIFY(folder.read("hufklang.log").contains("Eine Zeile"));
        QVERIFY(sizeOf(folder.file("hufklang.log")) < 1000);
    }
}

MUSIK_TEST_MAIN(TestLog)
#include "tst_log.moc"
