// Names as bytes: any bytes read from a list or the settings come back unchanged, whatever is
// not UTF-8 shows as the characters it most likely was, and a huge line shows shortened.
#include "platform/pathbytes.h"
#include "support/testenv.h"

class TestPathBytes : public QObject {
    Q_OBJECT
private slots:
    void bytesComeBackUnchanged_data();
    void bytesComeBackUnchanged();
    void anyBytesComeBackUnchanged();
    void hugeNameShortenedInItsMiddle();
};

void TestPathBytes::bytesComeBackUnchanged_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("shown");
    QTest::newRow("ASCII") << QByteArray("/musik/a b.mp3") << QString("/musik/a b.mp3");
    QTest::newRow("UTF-8") << QByteArray("/m/Gr\xc3\xbc\xc3\x9f"
                                         "e.mp3")
                           << QString::fromUtf8("/m/Grüße.mp3");
    QTest::newRow("Latin-1") << QByteArray("/m/Caf\xe9.mp3") << QString::fromUtf8("/m/Café.mp3");
    QTest::newRow("Windows-1252 euro and quotes")
        << QByteArray("/m/\x80 \x93x\x94.mp3") << QString::fromUtf8("/m/€ “x”.mp3");
    QTest::newRow("byte Windows-1252 leaves free")
        << QByteArray("/m/\x81.mp3") << QString::fromUtf8("/m/\uFFFD.mp3");
    QTest::newRow("a real replacement character")
        << QByteArray("/m/\xef\xbf\xbd\xe9.mp3") << QString::fromUtf8("/m/\uFFFDé.mp3");
    QTest::newRow("UTF-8 cut short") << QByteArray("/m/\xc3") << QString::fromUtf8("/m/Ã");
    QTest::newRow("overlong slash")
        << QByteArray("/m/\xc0\xaf.mp3") << QString::fromUtf8("/m/À¯.mp3");
    QTest::newRow("surrogate written as UTF-8")
        << QByteArray("/m/\xed\xb2\x80.mp3") << QString::fromUtf8("/m/í²€.mp3");
    QTest::newRow("four-byte character, then Latin-1")
        << QByteArray("/m/\xf0\x90\x82\x80\xe9") << QString::fromUtf8("/m/\U00010080é");
}

void TestPathBytes::bytesComeBackUnchanged() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, shown);
    const QString path = pathFromBytes(bytes);
    QCOMPARE(pathBytes(path), bytes);
    QCOMPARE(readablePath(path), shown);
}

void TestPathBytes::anyBytesComeBackUnchanged() {
    // Every pair of bytes, and runs of bytes around the sequences' edges.
    for (int a = 1; a < 256; ++a)
        for (int b = 1; b < 256; ++b) {
            const char raw[] = {char(a), char(b), char(0xe9), char(a)};
            const QByteArray bytes(raw, sizeof raw);
            QCOMPARE(pathBytes(pathFromBytes(bytes)), bytes);
        }
}

void TestPathBytes::hugeNameShortenedInItsMiddle() {
    const QString huge = "/start" + QString(1 << 20, 'x') + "end.mp3";
    const QString shown = readablePath(huge);
    QCOMPARE(shown.size(), 300);
    QVERIFY(shown.startsWith("/startx"));
    QVERIFY(shown.endsWith("xend.mp3"));
    QVERIFY(shown.contains(QChar(0x2026)));
}

MUSIK_TEST_MAIN(TestPathBytes)
#include "tst_pathbytes.moc"
