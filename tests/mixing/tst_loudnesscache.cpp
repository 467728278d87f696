// The loudness cache file: what is stored comes back after a restart, a damaged file costs
// only what cannot be read and is written whole again, and a changed file is not found.
#include "mixing/loudnesscache.h"
#include "support/smalldisk.h"
#include "support/testenv.h"

#include <QFile>
#include <QFileInfo>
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
    void fullDiskKeepsTheOldCache();
    void entriesOfGoneFilesArePruned();
    void oddCacheFilesAreNotRead_data();
    void oddCacheFilesAreNotRead();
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
    // Lines for the same song with values no real file measures: believed, the last would
    // stand for the good one. `@` is the song's stamp, `%` its path.
    QTest::newRow("loudness -100") << QByteArray("@\t-100.000\t-100.000\t%\n") << true;
    QTest::newRow("loudness NaN") << QByteArray("@\tnan\t-1.000\t%\n") << true;
    QTest::newRow("loudness +inf") << QByteArray("@\tinf\t-1.000\t%\n") << true;
    QTest::newRow("loudness far too high") << QByteArray("@\t40.000\t-1.000\t%\n") << true;
    QTest::newRow("peak 1e300") << QByteArray("@\t-20.000\t1e300\t%\n") << true;
    QTest::newRow("no peak, yet sounding") << QByteArray("@\t-20.000\t-inf\t%\n") << true;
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
    damage.replace("@",
                   QByteArray::number(stamp.size) + '\t' + QByteArray::number(stamp.modifiedMs));
    damage.replace("%", song.toUtf8());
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

void TestLoudnessCache::fullDiskKeepsTheOldCache() {
    ProgramFolder folder;
    SmallDisk disk(folder.path().chopped(1));
    if (!disk.mounted()) QSKIP(qPrintable(disk.refusal()));
    const QString song = folder.file("song.mp3");
    touch(song, "abc");
    QByteArray before;
    {
        LoudnessCache cache(folder.file("lautheit.dat"));
        cache.store(song, FileStamp::of(song), {-20, -1});
        QString cause;
        QVERIFY2(cache.save(cause), qPrintable(cause));
        before = folder.read("lautheit.dat");
    }
    disk.fill();
    LoudnessCache cache(folder.file("lautheit.dat"));
    // Enough new entries that the file cannot grow in place of the old.
    for (int i = 0; i < 2000; ++i)
        cache.store(song + QString::number(i), FileStamp::of(song), {-20, -1});
    QString cause;
    QVERIFY(!cache.save(cause));
    QVERIFY2(cause.contains(QString::fromUtf8("voll")), qPrintable(cause));
    QCOMPARE(folder.read("lautheit.dat"), before);
    disk.release();
}

void TestLoudnessCache::entriesOfGoneFilesArePruned() {
    ProgramFolder folder;
    const QString kept = folder.file("bleibt.mp3"), gone = folder.file("weg.mp3");
    touch(kept, "abc");
    touch(gone, "de");
    {
        LoudnessCache cache(folder.file("lautheit.dat"));
        cache.store(kept, FileStamp::of(kept), {-20, -1});
        cache.store(gone, FileStamp::of(gone), {-18, -2});
        QString cause;
        QVERIFY2(cache.save(cause), qPrintable(cause));
    }
    QVERIFY(QFile::remove(gone));
    LoudnessCache cache(folder.file("lautheit.dat"));
    QVERIFY(cache.find(kept));
    QVERIFY(cache.changed());
    QString cause;
    QVERIFY2(cache.save(cause), qPrintable(cause));
    const QByteArray rewritten = folder.read("lautheit.dat");
    QVERIFY(rewritten.contains(kept.toUtf8()));
    QVERIFY(!rewritten.contains(gone.toUtf8()));
}

void TestLoudnessCache::oddCacheFilesAreNotRead_data() {
    QTest::addColumn<QString>("thing");
    QTest::newRow("link to /dev/zero") << "/dev/zero";
    QTest::newRow("larger than any cache") << "huge";
}

// Neither read nor replaced: a device stays a device, and a file too large is measured anew.
void TestLoudnessCache::oddCacheFilesAreNotRead() {
    QFETCH(QString, thing);
    ProgramFolder folder;
    const QString path = folder.file("lautheit.dat");
    const QString song = folder.file("song.mp3");
    touch(song, "abc");
    const QByteArray line = QByteArray::number(FileStamp::of(song).size) + '\t' +
                            QByteArray::number(FileStamp::of(song).modifiedMs) +
                            "\t-20.000\t-1.000\t" + song.toUtf8() + '\n';
    if (thing == "huge") {
        QByteArray huge = "Hufklang Lautheit 1\n" + line;
        huge.append(QByteArray(LoudnessCache::maxBytes, '\n'));
        folder.write("lautheit.dat", huge);
    } else {
        QVERIFY(QFile::link(thing, path));
    }
    LoudnessCache cache(path);
    QVERIFY(!cache.find(song));
    cache.store(song, FileStamp::of(song), {-20, -1});
    QString cause;
    const bool saved = cache.save(cause);
    if (thing == "huge") {
        QVERIFY2(saved, qPrintable(cause));
        QCOMPARE(folder.read("lautheit.dat"), "Hufklang Lautheit 1\n" + line);
    } else {
        QVERIFY(!saved);
        QVERIFY2(cause.contains("lautheit.dat"), qPrintable(cause));
        QCOMPARE(QFileInfo(path).symLinkTarget(), thing);
        QVERIFY(!isRegularFile(thing));
    }
}

MUSIK_TEST_MAIN(TestLoudnessCache)
#include "tst_loudnesscache.moc"
