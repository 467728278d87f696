// The play log's line format, without a window: fields, quoting, the guard against formulas,
// times, durations as a spreadsheet reads them, the head of a day file and its name.
#include "csv.h"
#include "playlog/playlogrow.h"

#include <QTest>

namespace {
PlayLogRow rowWith(const QString& title) {
    PlayLogRow row;
    row.begin = QDateTime(QDate(2024, 7, 6), QTime(20, 5, 9));
    row.end = QDateTime(QDate(2024, 7, 6), QTime(20, 8, 41));
    row.heardMs = 212000;
    row.player = QString::fromUtf8("Siegerfanfare");
    row.title = title;
    row.artist = QString::fromUtf8("Blaskapelle Österreich");
    row.composer = QString::fromUtf8("J. Strauß");
    row.file = QString::fromUtf8("/musik/Turnier 2024/fanfare.mp3");
    return row;
}
} // namespace

class TestRows : public QObject {
    Q_OBJECT
private slots:
    void lineHoldsEveryField();
    void fieldReadsAsItsText_data();
    void fieldReadsAsItsText();
    void durationOfWhatWasHeard_data();
    void durationOfWhatWasHeard();
    void dayFileBeginsWithMarkAndHeader();
};

void TestRows::lineHoldsEveryField() {
    QCOMPARE(
        playLogLine(rowWith("Fanfare")),
        QString::fromUtf8("06.07.2024;20:05:09;20:08:41;0:03:32;Siegerfanfare;Fanfare;"
                          "Blaskapelle Österreich;J. Strauß;/musik/Turnier 2024/fanfare.mp3\r\n")
            .toUtf8());
    PlayLogRow untagged = rowWith("fanfare");
    untagged.artist.clear();
    untagged.composer.clear();
    QVERIFY(playLogLine(untagged).contains(";fanfare;;;/musik/"));
    // Every text field is guarded, not only the title.
    PlayLogRow hostile = rowWith("=1+1");
    hostile.player = "-Ehrenrunde";
    hostile.artist = "+49 171";
    hostile.composer = "@SUMME(A1)";
    hostile.file = "=fanfare.mp3";
    QVERIFY2(
        playLogLine(hostile).endsWith(";'-Ehrenrunde;'=1+1;'+49 171;'@SUMME(A1);'=fanfare.mp3\r\n"),
        playLogLine(hostile).constData());
}

void TestRows::fieldReadsAsItsText_data() {
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("field");
    QTest::newRow("plain, with spaces and comma") << "Walzer, Nr 2"
                                                  << "Walzer, Nr 2";
    QTest::newRow("semicolon") << "Walzer; Nr 2"
                               << "\"Walzer; Nr 2\"";
    QTest::newRow("quotes doubled") << "Der \"Star\""
                                    << "\"Der \"\"Star\"\"\"";
    QTest::newRow("only a quote") << "\""
                                  << "\"\"\"\"";
    QTest::newRow("line feed") << "Zeile\nzwei"
                               << "\"Zeile\nzwei\"";
    QTest::newRow("carriage return") << "Zeile\rzwei"
                                     << "\"Zeile\rzwei\"";
    // A spreadsheet runs a cell that begins like a formula; the apostrophe makes it text.
    QTest::newRow("equals sign") << "=HYPERLINK(A1)"
                                 << "'=HYPERLINK(A1)";
    QTest::newRow("plus") << "+1 Zugabe"
                          << "'+1 Zugabe";
    QTest::newRow("minus") << "-Remix-"
                           << "'-Remix-";
    QTest::newRow("at sign") << "@Kapelle"
                             << "'@Kapelle";
    QTest::newRow("tab") << "\tcmd"
                         << "'\tcmd";
    QTest::newRow("carriage return first") << "\r=1"
                                           << "\"'\r=1\"";
    QTest::newRow("formula with what must be quoted") << "=WENN(1;\"a\")"
                                                      << "\"'=WENN(1;\"\"a\"\")\"";
    QTest::newRow("sign inside is harmless") << "Walzer - Nr. 2 = Finale"
                                             << "Walzer - Nr. 2 = Finale";
    QTest::newRow("apostrophe first stays as it is") << "'s Lied"
                                                     << "'s Lied";
}

void TestRows::fieldReadsAsItsText() {
    QFETCH(QString, title);
    QFETCH(QString, field);
    const QByteArray line = playLogLine(rowWith(title));
    QVERIFY2(line.contains(";Siegerfanfare;" + field.toUtf8() + ";Blaskapelle"), line.constData());
    QVERIFY(line.endsWith("fanfare.mp3\r\n"));
}

void TestRows::durationOfWhatWasHeard_data() {
    QTest::addColumn<int>("ms");
    QTest::addColumn<QString>("text");
    // Hours, minutes and seconds, as a spreadsheet reads a time: "0:07" would be 7 minutes.
    QTest::newRow("a jingle of 7 s") << 7000 << "0:00:07";
    QTest::newRow("rounded down") << 12499 << "0:00:12";
    QTest::newRow("rounded up across a minute") << 59500 << "0:01:00";
    QTest::newRow("under half a second") << 400 << "0:00:00";
    QTest::newRow("a song of 3:32 minutes") << 212000 << "0:03:32";
    QTest::newRow("75 minutes") << 75 * 60000 << "1:15:00";
    QTest::newRow("rounded up across an hour") << 3599500 << "1:00:00";
    QTest::newRow("a whole day and more") << 25 * 3600000 + 61000 << "25:01:01";
}

void TestRows::durationOfWhatWasHeard() {
    QFETCH(int, ms);
    QFETCH(QString, text);
    QCOMPARE(playLogDuration(ms), text);
    QCOMPARE(spreadsheetSeconds(playLogDuration(ms)), (ms + 500) / 1000);
}

void TestRows::dayFileBeginsWithMarkAndHeader() {
    QCOMPARE(playLogHead(),
             QByteArray("\xEF\xBB\xBF"
                        "Datum;Beginn;Ende;Dauer;Player;Titel;Interpret;Komponist;Datei\r\n"));
    QCOMPARE(playLogFileName(QDate(2024, 7, 6)), QString("Protokoll 2024-07-06.csv"));
}

QTEST_GUILESS_MAIN(TestRows)
#include "tst_rows.moc"
