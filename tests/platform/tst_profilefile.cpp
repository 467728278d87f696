// The settings file's rules: names in any letter case, other lines kept in place, new keys at
// the end of their section, whole-file replacement, and no value that would break its line.
#include "platform/exception.h"
#include "platform/profilefile.h"
#include "support/testenv.h"

class TestProfileFile : public QObject {
    Q_OBJECT
private slots:
    void reads_data();
    void reads();
    void writes_data();
    void writes();
    void valueThatBreaksItsLineIsRefused_data();
    void valueThatBreaksItsLineIsRefused();
};

void TestProfileFile::reads_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("value");
    QTest::newRow("plain") << QByteArray("[Musik]\r\nSieger=/a/b.mp3\r\n") << QByteArray("Sieger")
                           << QByteArray("/a/b.mp3");
    QTest::newRow("letter case") << QByteArray("[MUSIK]\r\nsieger=/x.mp3\r\n")
                                 << QByteArray("Sieger") << QByteArray("/x.mp3");
    QTest::newRow("blanks trimmed") << QByteArray("[ Musik ]\n  Sieger =  /a b.mp3  \n")
                                    << QByteArray("Sieger") << QByteArray("/a b.mp3");
    QTest::newRow("quotes dropped") << QByteArray("[Musik]\r\nSieger=\"/q.mp3\"\r\n")
                                    << QByteArray("Sieger") << QByteArray("/q.mp3");
    QTest::newRow("other section") << QByteArray("[Andere]\r\nSieger=/no.mp3\r\n")
                                   << QByteArray("Sieger") << QByteArray("fallback");
    QTest::newRow("missing key") << QByteArray("[Musik]\r\nEinritt=/e.mp3\r\n")
                                 << QByteArray("Sieger") << QByteArray("fallback");
    QTest::newRow("empty value") << QByteArray("[Musik]\r\nSieger=\r\n") << QByteArray("Sieger")
                                 << QByteArray("");
    QTest::newRow("first of two") << QByteArray("[Musik]\r\nSieger=1\r\nSieger=2\r\n")
                                  << QByteArray("Sieger") << QByteArray("1");
    QTest::newRow("byte order mark") << QByteArray("\xEF\xBB\xBF[Musik]\r\nSieger=/b.mp3\r\n")
                                     << QByteArray("Sieger") << QByteArray("/b.mp3");
    QTest::newRow("Latin-1 bytes") << QByteArray("[Musik]\r\nSieger=/Caf\xe9.mp3\r\n")
                                   << QByteArray("Sieger") << QByteArray("/Caf\xe9.mp3");
}

void TestProfileFile::reads() {
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, value);
    ProgramFolder folder;
    folder.write("x.INI", file);
    QCOMPARE(ProfileFile(folder.file("x.INI")).ReadString("Musik", key, "fallback"), value);
}

void TestProfileFile::writes_data() {
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");
    QTest::newRow("new file") << QByteArray() << QByteArray("[Musik]\r\nSieger=v\r\n");
    QTest::newRow("replace in place") << QByteArray("[Musik]\r\nA=1\r\nsieger=old\r\nB=2\r\n")
                                      << QByteArray("[Musik]\r\nA=1\r\nSieger=v\r\nB=2\r\n");
    QTest::newRow("append at end of section, before blank line and next section")
        << QByteArray("; note\r\n[musik]\r\nA=1\r\n\r\n[Other]\r\nx=y\r\n")
        << QByteArray("; note\r\n[musik]\r\nA=1\r\nSieger=v\r\n\r\n[Other]\r\nx=y\r\n");
    QTest::newRow("byte order mark kept") << QByteArray("\xEF\xBB\xBF[Musik]\nSieger=old\n")
                                          << QByteArray("\xEF\xBB\xBF[Musik]\r\nSieger=v\r\n");
    QTest::newRow("new section at end, LF file becomes CR LF")
        << QByteArray("[Other]\nx=y") << QByteArray("[Other]\r\nx=y\r\n[Musik]\r\nSieger=v\r\n");
}

void TestProfileFile::writes() {
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    ProgramFolder folder;
    if (!before.isNull()) folder.write("x.INI", before);
    ProfileFile ini(folder.file("x.INI"));
    ini.WriteString("Musik", "Sieger", "v");
    ini.UpdateFile();
    QCOMPARE(folder.read("x.INI"), after);
}

void TestProfileFile::valueThatBreaksItsLineIsRefused_data() {
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<bool>("refused");
    QTest::newRow("pasted device name with LF")
        << QByteArray("Systemstandard\nLautheitMusik=nan") << true;
    QTest::newRow("CR LF") << QByteArray("Saal\r\nAbsenken=40") << true;
    QTest::newRow("lone CR") << QByteArray("Saal\r") << true;
    QTest::newRow("NUL") << QByteArray("Saal\0links", 11) << true;
    QTest::newRow("vertical tab") << QByteArray("Saal\vlinks") << true;
    QTest::newRow("escape") << QByteArray("\x1b[31mSaal") << true;
    QTest::newRow("tab inside") << QByteArray("Saal\tlinks") << false;
    QTest::newRow("Latin-1 and UTF-8 bytes") << QByteArray("Caf\xe9 \xe2\x80\xa8") << false;
}

void TestProfileFile::valueThatBreaksItsLineIsRefused() {
    QFETCH(QByteArray, value);
    QFETCH(bool, refused);
    ProgramFolder folder;
    const QByteArray before = "[Musik]\r\nAusgabeMusik=alt\r\nLautheitMusik=-16\r\n";
    folder.write("x.INI", before);
    ProfileFile ini(folder.file("x.INI"));
    try {
        ini.WriteString("Musik", "AusgabeMusik", value);
        QVERIFY2(!refused, "written");
    } catch (const Exception& e) {
        QVERIFY2(refused, qPrintable(e.message()));
        QCOMPARE(e.message(), "In " + folder.file("x.INI") +
                                  " kann nicht geschrieben werden: der Wert von AusgabeMusik "
                                  "enthält einen Zeilenumbruch oder ein Steuerzeichen");
    }
    ini.UpdateFile();
    const ProfileFile again(folder.file("x.INI"));
    QCOMPARE(again.ReadString("Musik", "AusgabeMusik", {}), refused ? QByteArray("alt") : value);
    QCOMPARE(again.ReadString("Musik", "LautheitMusik", {}), QByteArray("-16"));
    QCOMPARE(folder.read("x.INI").count('\n'), 3);
}

MUSIK_TEST_MAIN(TestProfileFile)
#include "tst_profilefile.moc"
