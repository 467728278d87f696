// The loudness cache file: what is stored comes back after a restart, a damaged file costs
// only what cannot be read and is written whole again, and a changed file is not found.
#include "platform/loudnesscache.h"
#include "support/testenv.h"

#include <QFile>
#include <cmath>

namespace {
void touch(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) qFatal("cannot write");
}
} // namespace

class TestLoudnessCache : public QObject {
    Q_OBJECT
private slots:
    void survivesARestart();
    void damagedFileIsRebuilt_data();
    void damagedFileIsRebuilt();
    void changedFileIsNotFound_data();
    void changedFileIsNotFound();
    void unwritableCacheIsNotFatal();
};

void TestLoudnessCache::survivesARestart() {
    ProgramFolder folder;
    // A tab and umlauts in a name, and a silent file, come back as they went in.
    const QString odd = folder.file("Sieger\tfanfare Ü.mp3");
    const QString silent = folder.file("stille.mp3");
    touch(odd, "abc");
    touch(silent, "de");
    {
        LoudnessCache cache(folder.file("lautheit.dat"));
        cache.store(odd, FileStamp::of(odd), {-23.25, -3.5});
        cache.store(silent, FileStamp::of(silent), {-HUGE_VAL, -HUGE_VAL});
        QString cause;
        QVERIFY2(cache.save(cause), qPrintable(cause));
        QVERIFY(!cache.changed());
    }
    const LoudnessCache again(folder.file("lautheit.dat"));
    const std::optional<Loudness> l = again.find(odd);
    QVERIFY(l);
    QCOMPARE(l->integratedLufs, -23.25);
    QCOMPARE(l->truePeakDb, -3.5);
    QVERIFY(again.find(silent) && std::isinf(again.find(silent)->integratedLufs));
    QVERIFY(!again.changed());
}

void TestLoudnessCache::damagedFileIsRebuilt_data() {
    QTest::addColumn<QByteArray>("damage"); // appended after one good line
    QTest::addColumn<bool>("goodLineKept");
    QTest::newRow("truncated line") << QByteArray("3\t17") << true;
    QTest::newRow("words for numbers") << QByteArray("drei\t1\t-20\t-1\t/x.mp3\n") << true;
    QTest::newRow("no path") << QByteArray("3\t1\t-20\t-1\t\n") << true;
    QTest::newRow("binary noise") << QByteArray("\x00\xff\xfe\x01\n\x02", 6) << true;
    QTest::newRow("other header") << QByteArray() << false;
}

void TestLoudnessCache::damagedFileIsRebuilt() {
    QFETCH(QByteArray, damage);
    QFETCH(bool, goodLineKept);
    ProgramFolder folder;
    const QString song = folder.file("song.mp3");
    touch(song, "abc");
    const FileStamp stamp = FileStamp::of(song);
    const QByteArray good = QByteArray::number(stamp.size) + '\t' +
                            QByteArray::number(stamp.modifiedMs) + "\t-20.000\t-1.000\t" +
                            song.toUtf8() + '\n';
    const QByteArray header = goodLineKept ? "Hufklang Lautheit 1\n" : "Lautheit 0\n";
    folder.write("lautheit.dat", header + good + damage);

    LoudnessCache cache(folder.file("lautheit.dat"));
    QCOMPARE(bool(cache.find(song)), goodLineKept);
    QVERIFY(cache.changed());
    QString cause;
    QVERIFY2(cache.save(cause), qPrintable(cause));
    const QByteArray rewritten = folder.read("lautheit.dat");
    QCOMPARE(rewritten, QByteArray("Hufklang Lautheit 1\n") + (goodLineKept ? good : ""));
}

void TestLoudnessCache::changedFileIsNotFound_data() {
    QTest::addColumn<int>("change");
    QTest::newRow("same") << 0;
    QTest::newRow("longer") << 1;
    QTest::newRow("touched") << 2;
    QTest::newRow("deleted") << 3;
}

void TestLoudnessCache::changedFileIsNotFound() {
    QFETCH(int, change);
    ProgramFolder folder;
    const QString song = folder.file("song.mp3");
    touch(song, "abc");
    LoudnessCache cache(folder.file("lautheit.dat"));
    cache.store(song, FileStamp::of(song), {-20, -1});
    QFile f(song);
    if (change == 1) touch(song, "abcd");
    if (change == 2) {
        // Same size and content, another modification time: an editor's save as well.
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.setFileTime(f.fileTime(QFileDevice::FileModificationTime).addSecs(-60),
                              QFileDevice::FileModificationTime));
        f.close();
    }
    if (change == 3) QVERIFY(f.remove());
    QCOMPARE(bool(cache.find(song)), change == 0);
}

void TestLoudnessCache::unwritableCacheIsNotFatal() {
    ProgramFolder folder;
    // A folder where the file should be: root reads and writes everything else.
    QVERIFY(QDir(folder.path()).mkdir("lautheit.dat"));
    LoudnessCache cache(folder.file("lautheit.dat"));
    const QString song = folder.file("song.mp3");
    touch(song, "abc");
    cache.store(song, FileStamp::of(song), {-20, -1});
    QString cause;
    QVERIFY(!cache.save(cause));
    QVERIFY2(cause.contains("lautheit.dat"), qPrintable(cause));
    QVERIFY(cache.find(song)); // what was measured still counts for this run
}

MUSIK_TEST_MAIN(TestLoudnessCache)
#include "tst_loudnesscache.moc"
