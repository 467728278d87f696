// The play log's line format, without a window: fields, quoting, times, durations, the head
// of a day file and its name.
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
    void quotesWhatWouldSplitAField_data();
    void quotesWhatWouldSplitAField();
    void durationOfWhatWasHeard_data();
    void durationOfWhatWasHeard();
    void dayFileBeginsWithMarkAndHeader();
};

void TestRows::lineHoldsEveryField() {
    QCOMPARE(
        playLogLine(rowWith("Fanfare")),
        QString::fromUtf8("06.07.2024;20:05:09;20:08:41;3:32;Siegerfanfare;Fanfare;"
                          "Blaskapelle Österreich;J. Strauß;/musik/Turnier 2024/fanfare.mp3\r\n")
            .toUtf8());
    PlayLogRow untagged = rowWith("fanfare");
    untagged.artist.clear();
    untagged.composer.clear();
    QVERIFY(playLogLine(untagged).contains(";fanfare;;;/musik/"));
}

void TestRows::quotesWhatWouldSplitAField_data() {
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
}

void TestRows::quotesWhatWouldSplitAField() {
    QFETCH(QString, title);
    QFETCH(QString, field);
    const QByteArray line = playLogLine(rowWith(title));
    QVERIFY2(line.contains(";Siegerfanfare;" + field.toUtf8() + ";Blaskapelle"), line.constData());
    QVERIFY(line.endsWith("fanfare.mp3\r\n"));
}

void TestRows::durationOfWhatWasHeard_data() {
    QTest::addColumn<int>("ms");
    QTest::addColumn<QString>("text");
    QTest::newRow("a title stopped after 12 s") << 12000 << "0:12";
    QTest::newRow("rounded down") << 12499 << "0:12";
    QTest::newRow("rounded up across a minute") << 59500 << "1:00";
    QTest::newRow("under half a second") << 400 << "0:00";
    QTest::newRow("minutes not carried into hours") << 75 * 60000 + 5000 << "75:05";
}

void TestRows::durationOfWhatWasHeard() {
    QFETCH(int, ms);
    QFETCH(QString, text);
    QCOMPARE(playLogDuration(ms), text);
}

void TestRows::dayFileBeginsWithMarkAndHeader() {
    QCOMPARE(playLogHead(),
             QByteArray("\xEF\xBB\xBF"
                        "Datum;Beginn;Ende;Dauer;Player;Titel;Interpret;Komponist;Datei\r\n"));
    QCOMPARE(playLogFileName(QDate(2024, 7, 6)), QString("Protokoll 2024-07-06.csv"));
}

QTEST_GUILESS_MAIN(TestRows)
#include "tst_rows.moc"
