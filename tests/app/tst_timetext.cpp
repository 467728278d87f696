// The remaining-time text: whole minutes, two-digit seconds, each value cut before subtracting.
#include "support/testenv.h"
#include "vocabulary/timetext.h"

class TestTimeText : public QObject {
    Q_OBJECT
private slots:
    void text_data();
    void text();
};

void TestTimeText::text_data() {
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("shown");
    QTest::newRow("65 s") << 65000 << 0 << "1:05 min.";
    QTest::newRow("60 s") << 60000 << 0 << "1:00 min.";
    QTest::newRow("9 s") << 9000 << 0 << "0:09 min.";
    QTest::newRow("0 s") << 0 << 0 << "0:00 min.";
    QTest::newRow("at the end") << 185999 << 185999 << "0:00 min.";
    QTest::newRow("75 min") << 75 * 60000 << 0 << "75:00 min.";
    QTest::newRow("cut before subtract") << 180500 << 1600 << "2:59 min.";
    QTest::newRow("185999 at 0") << 185999 << 0 << "3:05 min.";
    QTest::newRow("185999 at 999") << 185999 << 999 << "3:05 min.";
    QTest::newRow("185999 at 1000") << 185999 << 1000 << "3:04 min.";
}

void TestTimeText::text() {
    QFETCH(int, length);
    QFETCH(int, position);
    QFETCH(QString, shown);
    QCOMPARE(remainingTimeText(length, position), shown);
}

MUSIK_TEST_MAIN(TestTimeText)
#include "tst_timetext.moc"
