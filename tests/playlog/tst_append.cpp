// Appending rows to a day file: the head of a new file, plain appends, a line torn by an
// earlier crash closed before the next row, and writes that fail with their cause in German.
#include "playlog/playlogfile.h"
#include "playlog/playlogrow.h"
#include "support/smalldisk.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace {
const QByteArray row = "06.07.2024;20:05:09;20:08:41;0:03:32;Einritt;Marsch;;;/m/marsch.mp3\r\n";
const QByteArray earlier = "06.07.2024;19:00:00;19:03:00;0:03:00;Einritt;Auftakt;;;/m/a.mp3\r\n";

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

class TestAppend : public QObject {
    Q_OBJECT
private slots:
    void appendsOneWholeLine_data();
    void appendsOneWholeLine();
    void failedWriteSaysWhy_data();
    void failedWriteSaysWhy();
};

void TestAppend::appendsOneWholeLine_data() {
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");
    const QByteArray head = playLogHead();
    QTest::newRow("new file") << false << QByteArray() << head + row;
    QTest::newRow("empty file") << true << QByteArray() << head + row;
    QTest::newRow("after whole rows") << true << head + earlier << head + earlier + row;
    // A crash in an earlier session, or another program, left a line without its end.
    QTest::newRow("after a torn line")
        << true << head + earlier.left(20) << head + earlier.left(20) + "\r\n" + row;
}

void TestAppend::appendsOneWholeLine() {
    QFETCH(bool, exists);
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    QTemporaryDir dir;
    const QString path = dir.filePath("Protokoll 2024-07-06.csv");
    if (exists) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(before);
    }
    QString cause;
    QVERIFY2(appendToPlayLog(path, row, cause), qPrintable(cause));
    QCOMPARE(readAll(path), after);
}

void TestAppend::failedWriteSaysWhy_data() {
    QTest::addColumn<QString>("place"); // what lies where the day file belongs
    QTest::addColumn<QString>("cause");
    QTest::newRow("a folder in the file's place") << "folder"
                                                  << "das ist ein Ordner";
    QTest::newRow("full disk") << "full disk" << QString::fromUtf8("der Datenträger ist voll");
    // Causes the system words in its own language unless the program has words for them.
    QTest::newRow("a file where its folder belongs")
        << "file in the way" << QString::fromUtf8("ein Teil des Pfades ist kein Ordner");
    QTest::newRow("a link to itself")
        << "link loop" << QString::fromUtf8("zu viele verkettete Verknüpfungen im Pfad");
    QTest::newRow("a name too long") << "long name"
                                     << "der Name ist zu lang";
}

void TestAppend::failedWriteSaysWhy() {
    QFETCH(QString, place);
    QFETCH(QString, cause);
    QTemporaryDir dir;
    QString path = dir.filePath("Protokoll 2024-07-06.csv");
    if (place == "folder") {
        QVERIFY(QDir().mkpath(path));
    } else if (place == "file in the way") {
        QFile in(dir.filePath("Protokolle"));
        QVERIFY(in.open(QIODevice::WriteOnly));
        path = in.fileName() + "/Protokoll 2024-07-06.csv";
    } else if (place == "link loop") {
        QVERIFY(QFile::link(path, path));
    } else if (place == "long name") {
        path = dir.filePath(QString(300, 'P') + ".csv");
    }
    // A disk of the test's own, filled: never a device of the system's.
    std::unique_ptr<SmallDisk> disk;
    if (place == "full disk") {
        QVERIFY(QDir().mkpath(dir.filePath("voll")));
        disk = std::make_unique<SmallDisk>(dir.filePath("voll"));
        if (!disk->mounted()) QSKIP(qPrintable(disk->refusal()));
        disk->fill();
        path = dir.filePath("voll/Protokoll 2024-07-06.csv");
    }
    QString got;
    QVERIFY(!appendToPlayLog(path, row, got));
    QCOMPARE(got, cause);
}

QTEST_GUILESS_MAIN(TestAppend)
#include "tst_append.moc"
