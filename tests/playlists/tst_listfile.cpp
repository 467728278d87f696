// The list-file format, reading and writing whole files, the song-count text and the
// shuffle's passes: pure functions, tested without a window.
#include "platform/exception.h"
#include "playlists/listfile.h"
#include "playlists/shuffle.h"
#include "playlists/songcount.h"
#include "support/testenv.h"

#include <QDir>
#include <QTemporaryDir>
#include <random>

class TestListFile : public QObject {
    Q_OBJECT
private slots:
    void parsesLines_data();
    void parsesLines();
    void writesCrLfAfterEveryEntry_data();
    void writesCrLfAfterEveryEntry();
    void fileRoundTripKeepsBytes();
    void unreadableFileNamesItsPath();
    void failedWriteKeepsOldFile();
    void songCountText_data();
    void songCountText();
    void shufflePassesFollowTheDraws_data();
    void shufflePassesFollowTheDraws();
    void shuffleMatchesMovingEntryByEntry();
    void realShuffleKeepsEveryEntryAndIsFair();
};

void TestListFile::parsesLines_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("entries");
    QTest::newRow("0 bytes") << QByteArray() << QStringList();
    QTest::newRow("CR LF") << QByteArray("/a.mp3\r\n/b.mp3\r\n") << QStringList{"/a.mp3", "/b.mp3"};
    QTest::newRow("LF") << QByteArray("/a.mp3\n/b.mp3\n") << QStringList{"/a.mp3", "/b.mp3"};
    QTest::newRow("CR") << QByteArray("/a.mp3\r/b.mp3\r") << QStringList{"/a.mp3", "/b.mp3"};
    QTest::newRow("mixed") << QByteArray("a\r\nb\nc\rd\n\re")
                           << QStringList{"a", "b", "c", "d", "", "e"};
    QTest::newRow("blank lines") << QByteArray("a\r\n\r\n\r\nb\r\n")
                                 << QStringList{"a", "", "", "b"};
    QTest::newRow("only a line end") << QByteArray("\r\n") << QStringList{""};
    QTest::newRow("blanks kept") << QByteArray("  a b  \r\n \r\n") << QStringList{"  a b  ", " "};
    QTest::newRow("no last line end") << QByteArray("a\r\nb") << QStringList{"a", "b"};
    QTest::newRow("NUL in the middle")
        << QByteArray("a\r\nb\0c\r\nd\r\n", 11) << QStringList{"a", "b"};
    QTest::newRow("NUL first") << QByteArray("\0a\r\n", 4) << QStringList();
    QTest::newRow("CR before NUL, LF after") << QByteArray("a\r\0\nb", 5) << QStringList{"a"};
    QTest::newRow("umlauts") << QByteArray("/musik/Gr\xc3\xbc\xc3\x9f"
                                           "e.mp3\r\n")
                             << QStringList{QString::fromUtf8("/musik/Grüße.mp3")};
    // Only the mark at the start of the file is an editor's; elsewhere it is part of a name.
    QTest::newRow("byte order mark") << QByteArray("\xEF\xBB\xBF/a.mp3\r\n\xEF\xBB\xBF/b.mp3\r\n")
                                     << QStringList{"/a.mp3", QString(QChar(0xFEFF)) + "/b.mp3"};
    QTest::newRow("placeholder")
        << QByteArray("hier rechts klicken um Musik auszuw\xc3\xa4hlen\r\n")
        << QStringList{QString::fromUtf8("hier rechts klicken um Musik auszuwählen")};
}

void TestListFile::parsesLines() {
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, entries);
    QCOMPARE(parseListFile(bytes), entries);
}

void TestListFile::writesCrLfAfterEveryEntry_data() {
    QTest::addColumn<QByteArray>("read");
    QTest::addColumn<QByteArray>("written");
    QTest::newRow("0 bytes") << QByteArray() << QByteArray();
    QTest::newRow("LF") << QByteArray("a\nb\n") << QByteArray("a\r\nb\r\n");
    QTest::newRow("CR") << QByteArray("a\rb") << QByteArray("a\r\nb\r\n");
    QTest::newRow("blank line") << QByteArray("a\n\nb") << QByteArray("a\r\n\r\nb\r\n");
    QTest::newRow("only a line end") << QByteArray("\n") << QByteArray("\r\n");
    QTest::newRow("after NUL dropped") << QByteArray("a\r\nb\0c", 6) << QByteArray("a\r\nb\r\n");
    QTest::newRow("byte order mark at the start")
        << QByteArray("\xEF\xBB\xBF/a.mp3\n") << QByteArray("/a.mp3\r\n");
    QTest::newRow("a first name that begins with the mark")
        << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF/a.mp3\r\n")
        << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF/a.mp3\r\n");
    QTest::newRow("byte order mark within a Latin-1 name")
        << QByteArray("/m\xFCsik\xEF\xBB\xBF/a.mp3\r\n\xEF\xBB\xBF/b\xFC.mp3\r\n")
        << QByteArray("/m\xFCsik\xEF\xBB\xBF/a.mp3\r\n\xEF\xBB\xBF/b\xFC.mp3\r\n");
    QTest::newRow("placeholder") << QByteArray("hier rechts klicken um Musik auszuw\xc3\xa4hlen")
                                 << QByteArray(
                                        "hier rechts klicken um Musik auszuw\xc3\xa4hlen\r\n");
}

void TestListFile::writesCrLfAfterEveryEntry() {
    QFETCH(QByteArray, read);
    QFETCH(QByteArray, written);
    QCOMPARE(formatListFile(parseListFile(read)), written);
    QCOMPARE(parseListFile(written), parseListFile(read));
}

void TestListFile::fileRoundTripKeepsBytes() {
    QTemporaryDir dir;
    const QString path = dir.filePath("liste.lst");
    const QStringList entries{"/m/eins.mp3", "", " /m/zwei.mp3", QString::fromUtf8("/m/ä.mp3")};
    writeListFile(path, entries);
    QCOMPARE(readListFile(path), entries);
    writeListFile(path, {}); // replaces, and an empty list is 0 bytes
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.size(), 0);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"liste.lst"}); // no temp left
}

void TestListFile::unreadableFileNamesItsPath() {
    QTemporaryDir dir;
    const QString path = dir.filePath("fehlt.lst");
    try {
        readListFile(path);
        QFAIL("no error raised");
    } catch (const Exception& e) {
        QCOMPARE(e.message(), QString::fromUtf8("Datei %1 kann nicht geöffnet werden").arg(path));
    }
}

void TestListFile::failedWriteKeepsOldFile() {
    // A folder in the file's place cannot be replaced; nor can a file in a missing folder.
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir("ordner.lst"));
    for (const QString& path : {dir.filePath("ordner.lst"), dir.filePath("fehlt/liste.lst")}) {
        try {
            writeListFile(path, {"/a.mp3"});
            QFAIL("no error raised");
        } catch (const Exception& e) {
            QCOMPARE(e.message(), QString("Datei %1 kann nicht erstellt werden").arg(path));
        }
    }
    QVERIFY(QFileInfo(dir.filePath("ordner.lst")).isDir());
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList());
}

void TestListFile::songCountText_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("text");
    QTest::newRow("0") << 0 << "0 Songs";
    QTest::newRow("1") << 1 << "1 Songs";
    QTest::newRow("12") << 12 << "12 Songs";
    QTest::newRow("100000") << 100000 << "100000 Songs";
    QTest::newRow("max") << 2147483647 << "2147483647 Songs";
}

void TestListFile::songCountText() {
    QFETCH(int, count);
    QFETCH(QString, text);
    QCOMPARE(::songCountText(count), text);
}

void TestListFile::shufflePassesFollowTheDraws_data() {
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QList<uint>>("draws");
    QTest::addColumn<QStringList>("shuffled");
    const QStringList abcd{"A", "B", "C", "D"};
    QTest::newRow("every draw 5") << abcd << QList<uint>{5, 5, 5, 5}
                                  << QStringList{"A", "C", "D", "B"};
    QTest::newRow("every draw 0") << abcd << QList<uint>{0, 0, 0, 0}
                                  << QStringList{"D", "C", "B", "A"};
    QTest::newRow("last each time") << abcd << QList<uint>{3, 2, 1, 0} << abcd;
    QTest::newRow("large draws") << abcd << QList<uint>{4294967295u, 7, 1, 9}
                                 << QStringList{"A", "C", "B", "D"};
    QTest::newRow("empty") << QStringList() << QList<uint>() << QStringList();
    QTest::newRow("one") << QStringList{"A"} << QList<uint>{12345} << QStringList{"A"};
}

void TestListFile::shufflePassesFollowTheDraws() {
    QFETCH(QStringList, entries);
    QFETCH(QList<uint>, draws);
    QFETCH(QStringList, shuffled);
    int next = 0;
    QCOMPARE(shuffleEntries(entries, [&] { return uint32_t(draws.at(next++)); }), shuffled);
    QCOMPARE(next, draws.size()); // one fresh draw per pass
}

void TestListFile::shuffleMatchesMovingEntryByEntry() {
    // The passes as the operator's list would do them, one move per pass.
    std::mt19937 random(42);
    for (int n = 0; n < 70; ++n) {
        QStringList entries;
        for (int i = 0; i < n; ++i)
            entries << QString::number(i);
        std::vector<uint32_t> draws(n);
        for (uint32_t& d : draws)
            d = uint32_t(random());
        QStringList moved = entries;
        for (int i = 0; i < n; ++i)
            moved.move(int(draws[i] % uint32_t(n - i)), n - 1 - i);
        size_t next = 0;
        QCOMPARE(shuffleEntries(entries, [&] { return draws[next++]; }), moved);
    }
}

void TestListFile::realShuffleKeepsEveryEntryAndIsFair() {
    QStringList longList;
    for (int i = 0; i < 5000; ++i)
        longList << QString::number(i % 4000); // with duplicates
    QStringList shuffled = shuffleEntries(longList);
    QVERIFY(shuffled != longList);
    std::sort(shuffled.begin(), shuffled.end());
    QStringList sorted = longList;
    std::sort(sorted.begin(), sorted.end());
    QCOMPARE(shuffled, sorted);

    // 4000 shuffles in quick succession: each of 4 entries comes first about 1000 times.
    const QStringList abcd{"A", "B", "C", "D"};
    QMap<QString, int> first;
    for (int i = 0; i < 4000; ++i)
        first[shuffleEntries(abcd).first()] += 1;
    for (const QString& e : abcd)
        QVERIFY2(first[e] > 850 && first[e] < 1150, qPrintable(e));
}

MUSIK_TEST_MAIN(TestListFile)
#include "tst_listfile.moc"
