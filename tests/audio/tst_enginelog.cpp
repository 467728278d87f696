// The log file an operator hands over after the event: warnings of every area with date and
// time, nothing below a warning, rotated at 1 MB, and never an error of its own; a file that
// cannot be opened is named there with its cause.
#include "audio/mediaplayer.h"
#include "platform/exception.h"
#include "platform/log.h"
#include "platform/lograte.h"
#include "support/audio_fixtures.h"
#include "support/testenv.h"

#include <QFile>
#include <deque>

class TestEngineLog : public QObject {
    Q_OBJECT
private slots:
    void warningsAreWrittenWithTimeAndArea();
    void logIsRotatedAtOneMegabyte();
    void unwritableFolderStopsNothing();
    void failedOpenIsLoggedWithFileAndCause_data();
    void failedOpenIsLoggedWithFileAndCause();
};

void TestEngineLog::warningsAreWrittenWithTimeAndArea() {
    ProgramFolder folder;
    startLogFile(folder.path());
    qCWarning(lcAudio) << "Ausgabegerät verloren";
    qCCritical(lcPlayer) << "Song übersprungen";
    qCInfo(lcAudio) << "nur für die Konsole";
    const QString log = QString::fromUtf8(folder.read("hufklang.log"));
    const QStringList lines = log.split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 2);
    QVERIFY2(lines[0].contains(QDate::currentDate().toString("yyyy-MM-dd")) &&
                 lines[0].contains("hufklang.audio") && lines[0].contains("Ausgabegerät verloren"),
             qPrintable(lines[0]));
    QVERIFY2(lines[1].contains("hufklang.player") && lines[1].contains("Song übersprungen"),
             qPrintable(lines[1]));
}

void TestEngineLog::logIsRotatedAtOneMegabyte() {
    ProgramFolder folder;
    startLogFile(folder.path());
    const QString filler(200, 'x');
    // Each area writes its first lines of a minute only: many areas make the megabyte.
    std::deque<QByteArray> names;
    std::deque<QLoggingCategory> areas;
    for (int i = 0; i < 6000; ++i) {
        if (i % LogRateLimit::linesPerMinute == 0) {
            names.push_back("hufklang.test" + QByteArray::number(i));
            areas.emplace_back(names.back().constData());
        }
        qCWarning(areas.back()).noquote() << i << filler;
    }
    QVERIFY(folder.exists("hufklang.log.1"));
    const qint64 current = QFile(folder.file("hufklang.log")).size();
    const qint64 rotated = QFile(folder.file("hufklang.log.1")).size();
    QVERIFY2(current > 0 && current <= 1 << 20, qPrintable(QString::number(current)));
    QVERIFY2(rotated > 900000 && rotated <= 1 << 20, qPrintable(QString::number(rotated)));
    QVERIFY(QString::fromUtf8(folder.read("hufklang.log")).contains("5999 " + filler));
}

void TestEngineLog::unwritableFolderStopsNothing() {
    ProgramFolder folder;
    folder.write("keinOrdner", "eine Datei, wo ein Ordner sein sollte");
    startLogFile(folder.file("keinOrdner") + "/");
    qCWarning(lcAudio) << "geht ins Leere";
    QVERIFY(!QFile::exists(folder.file("keinOrdner") + "/hufklang.log"));
}

void TestEngineLog::failedOpenIsLoggedWithFileAndCause_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("cause");
    QTest::newRow("missing") << "/nirgends/fehlt.mp3"
                             << "die Datei oder ihr Ordner fehlt";
    QTest::newRow("not audio") << notMp3File()
                               << QString::fromUtf8("keine gültigen Audiodaten gefunden (MP3, WAV, "
                                                    "FLAC, Ogg Vorbis, Opus oder M4A)");
}

void TestEngineLog::failedOpenIsLoggedWithFileAndCause() {
    QFETCH(QString, file);
    QFETCH(QString, cause);
    ProgramFolder folder;
    startLogFile(folder.path());
    MediaPlayer player;
    player.FileName = file;
    QVERIFY_THROWS_EXCEPTION(Exception, player.Open());
    const QStringList lines =
        QString::fromUtf8(folder.read("hufklang.log")).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 1);
    QVERIFY2(
        lines[0].contains("hufklang.audio") &&
            lines[0].contains(
                QString::fromUtf8("Die Datei %1 kann nicht geöffnet werden: %2").arg(file, cause)),
        qPrintable(lines[0]));
}

MUSIK_TEST_MAIN(TestEngineLog)
#include "tst_enginelog.moc"
