// Measuring loudness: the fixtures read what they were made at, a silent or broken file says
// so instead of passing for a number, and the queue takes a playing file first and can be
// dropped mid-file.
#include "audio/loudnessmeter.h"
#include "support/loudness_fixtures.h"
#include "support/testenv.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <cmath>

class TestMeasure : public QObject {
    Q_OBJECT
private slots:
    void fixturesReadTheirLoudness_data();
    void fixturesReadTheirLoudness();
    void silenceHasNoLoudness();
    void unreadableFilesFail_data();
    void unreadableFilesFail();
    void urgentFileGoesFirst();
    void droppedMeterStopsMidFile();
};

void TestMeasure::fixturesReadTheirLoudness_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<double>("lufs");
    QTest::addColumn<double>("tolerance");
    QTest::addColumn<double>("peak");
    // A sine's true peak is its sample peak, the loudness it was made at.
    QTest::newRow("-30 LUFS") << loudnessTone(-30, 2000).path << -30.0 << 0.5 << -30.0;
    QTest::newRow("-20 LUFS") << loudnessTone(-20, 2000).path << -20.0 << 0.5 << -20.0;
    QTest::newRow("-10 LUFS") << loudnessTone(-10, 2000).path << -10.0 << 0.5 << -10.0;
    // The bursts raise the loudness a little and set the peak.
    QTest::newRow("bursts") << burstTone(3000).path << -28.5 << 1.0 << -6.5;
}

void TestMeasure::fixturesReadTheirLoudness() {
    QFETCH(QString, path);
    QFETCH(double, lufs);
    QFETCH(double, tolerance);
    QFETCH(double, peak);
    QString cause;
    const std::optional<Loudness> l = measureLoudness(path, cause);
    QVERIFY2(l, qPrintable(cause));
    QVERIFY2(std::abs(l->integratedLufs - lufs) < tolerance,
             qPrintable(QString::number(l->integratedLufs)));
    QVERIFY2(std::abs(l->truePeakDb - peak) < tolerance,
             qPrintable(QString::number(l->truePeakDb)));
}

void TestMeasure::silenceHasNoLoudness() {
    QString cause;
    const std::optional<Loudness> l = measureLoudness(silentFile(1000).path, cause);
    QVERIFY2(l, qPrintable(cause));
    QVERIFY(std::isinf(l->integratedLufs) && l->integratedLufs < 0);
}

void TestMeasure::unreadableFilesFail_data() {
    QTest::addColumn<QString>("path");
    QTest::newRow("corrupt") << corruptMp3File();
    QTest::newRow("text") << notMp3File();
    QTest::newRow("missing") << fixtureFolder() + "/missing.mp3";
    QTest::newRow("folder") << fixtureFolder();
}

void TestMeasure::unreadableFilesFail() {
    QFETCH(QString, path);
    QString cause;
    QVERIFY(!measureLoudness(path, cause));
    QVERIFY(!cause.isEmpty());
}

void TestMeasure::urgentFileGoesFirst() {
    const QString first = loudnessTone(-30, 2000).path;
    const QString second = loudnessTone(-20, 2000).path;
    const QString playing = loudnessTone(-10, 2000).path;
    LoudnessMeter meter;
    QSignalSpy measured(&meter, &LoudnessMeter::measured);
    meter.request(first);
    meter.request(second);
    meter.request(playing);
    meter.request(first); // being measured: not queued again
    meter.request(playing, true);
    QTRY_VERIFY_WITH_TIMEOUT(meter.idle(), 20000);
    QStringList order;
    for (const QList<QVariant>& args : measured)
        order << args.at(0).toString();
    QCOMPARE(order, QStringList({first, playing, second}));
}

void TestMeasure::droppedMeterStopsMidFile() {
    ToneSpec spec;
    spec.durationMs = 60000;
    const ToneFile halfHour = repeatedToneFile(spec, 30);
    QElapsedTimer timer;
    {
        LoudnessMeter meter;
        meter.request(halfHour.path);
        QTest::qWait(200);
        timer.start();
    }
    // Measuring half an hour takes far longer; the window's close must not wait for it.
    QVERIFY2(timer.elapsed() < 5000, qPrintable(QString::number(timer.elapsed())));
}

MUSIK_TEST_MAIN(TestMeasure)
#include "tst_measure.moc"
