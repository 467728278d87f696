// Appending rows to a day file: the head of a new file, plain appends, a line torn by an
// earlier crash closed before the next row, and writes that fail with the cause.
#include "playlog/playlogfile.h"
#include "playlog/playlogrow.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {
const QByteArray row = "06.07.2024;20:05:09;20:08:41;3:32;Einritt;Marsch;;;/m/marsch.mp3\r\n";
const QByteArray earlier = "06.07.2024;19:00:00;19:03:00;3:00;Einritt;Auftakt;;;/m/a.mp3\r\n";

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
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("cause");
    QTest::newRow("a folder in the file's place") << "Protokoll 2024-07-06.csv"
                                                  << "an ihrer Stelle liegt ein Ordner";
    QTest::newRow("full disk") << "/dev/full" << QString::fromUtf8("der Datenträger ist voll");
}

void TestAppend::failedWriteSaysWhy() {
    QFETCH(QString, path);
    QFETCH(QString, cause);
    QTemporaryDir dir;
    if (QDir::isRelativePath(path)) {
        path = dir.filePath(path);
        QVERIFY(QDir().mkpath(path));
    }
    QString got;
    QVERIFY(!appendToPlayLog(path, row, got));
    QCOMPARE(got, cause);
}

QTEST_GUILESS_MAIN(TestAppend)
#include "tst_append.moc"
