// The causes of failed system calls as the operator reads them: German for every errno the
// system knows, never the system's own (English) words, and the number where no word fits.
#include "platform/errortext.h"

#include <QTest>

#include <cerrno>
#include <clocale>
#include <cstring>

class TestErrorText : public QObject {
    Q_OBJECT
private slots:
    void causesTheOperatorMeets_data();
    void causesTheOperatorMeets();
    void noErrorInTheSystemsWords();
};

void TestErrorText::causesTheOperatorMeets_data() {
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("text");
    QTest::newRow("a stick that glitched") << EIO << "Ein-/Ausgabefehler des Datenträgers";
    QTest::newRow("full disk") << ENOSPC << QString::fromUtf8("der Datenträger ist voll");
    QTest::newRow("full quota") << EDQUOT << QString::fromUtf8("der Datenträger ist voll");
    QTest::newRow("refused") << EACCES << "Zugriff verweigert";
    QTest::newRow("read-only") << EROFS
                               << QString::fromUtf8("der Datenträger ist schreibgeschützt");
    QTest::newRow("missing") << ENOENT << "die Datei oder ihr Ordner fehlt";
    QTest::newRow("a number the system does not know") << 4242 << "Fehler 4242 des Betriebssystems";
}

void TestErrorText::causesTheOperatorMeets() {
    QFETCH(int, error);
    QFETCH(QString, text);
    QCOMPARE(errorText(error), text);
}

void TestErrorText::noErrorInTheSystemsWords() {
    std::setlocale(LC_MESSAGES, "C");
    for (int error = 1; error < 134; ++error) {
        const QString system = QString::fromLocal8Bit(std::strerror(error));
        const QString text = errorText(error);
        QVERIFY2(!text.isEmpty() && text != system && !text.contains(system, Qt::CaseInsensitive),
                 qPrintable(QString("%1: %2").arg(error).arg(text)));
    }
}

QTEST_GUILESS_MAIN(TestErrorText)
#include "tst_errortext.moc"
