// Suites side by side on one sound server: each plays on a sink of its own and records only
// that, so neither hears the other; a suite that is killed leaves its sink behind, and the next
// suite that starts unloads it. The other suite is this program again, started as a child.
#include "audio/mediaplayer.h"
#include "support/audio_fixtures.h"
#include "support/recorder.h"
#include "support/testenv.h"

#include <QProcess>
#include <QRegularExpression>

#include <algorithm>
#include <csignal>
#include <cstdio>

namespace {
// The loudest 50 ms window of the tone: a moment of the other suite's tone shows.
double loudest(const Recording& r, double frequency) {
    const std::vector<double> levels = r.levels(frequency, 0, r.size(), 50);
    return levels.empty() ? 0 : *std::max_element(levels.begin(), levels.end());
}

// The child: a suite of its own that plays `own` for `playMs` and tells the loudest windows of
// both tones it recorded.
int playBeside(double own, double other, int playMs) {
    SuiteSink sink;
    Recorder rec;
    if (!rec.start()) return 2;
    MediaPlayer player;
    player.FileName = tone(own, playMs, 0.5).path;
    player.Open();
    player.Play();
    std::printf("playing %s\n", qPrintable(SuiteSink::current()));
    std::fflush(stdout);
    QTest::qWait(playMs + 300);
    const Recording r = rec.recording();
    std::printf("heard %f %f\n", loudest(r, own), loudest(r, other));
    std::fflush(stdout);
    return 0;
}

// The other suite, started without our sink in its environment, as ctest starts each suite.
struct Beside {
    Beside(double own, double other, int playMs) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("PULSE_SINK");
        process.setProcessEnvironment(env);
        process.start(
            QCoreApplication::applicationFilePath(),
            {"--beside", QString::number(own), QString::number(other), QString::number(playMs)});
    }
    ~Beside() {
        process.kill();
        process.waitForFinished(5000);
    }
    // The sink it plays on, once it plays; empty if it never does.
    QString playing() {
        if (!QTest::qWaitFor([&] { return process.canReadLine(); }, 20000)) return {};
        const QString line = QString::fromUtf8(process.readLine()).trimmed();
        return line.startsWith("playing ") ? line.mid(8) : QString();
    }
    QProcess process;
};

QString serverModules() {
    QString modules;
    pactl({"list", "short", "modules"}, &modules);
    return modules;
}

bool listed(const QString& sink) {
    return serverModules().contains(QRegularExpression("sink_name=" + sink + "(\\s|$)"));
}
} // namespace

class TestOwnSink : public QObject {
    Q_OBJECT
private slots:
    void suitesSideBySideHearOnlyThemselves();
    void aSinkLeftByAKilledSuiteIsUnloadedByTheNext();
};

void TestOwnSink::suitesSideBySideHearOnlyThemselves() {
    QVERIFY2(qEnvironmentVariableIsSet("PULSE_SINK"), "no sink of the suite's own");
    Recorder rec;
    QVERIFY2(rec.start(), "parec records nothing");
    Beside beside(1000, 440, 2500);
    const QString theirs = beside.playing();
    QVERIFY2(!theirs.isEmpty(), "the other suite does not play");
    QVERIFY(theirs != SuiteSink::current());
    MediaPlayer player;
    player.FileName = tone(440, 1500, 0.5).path;
    player.Open();
    player.Play();
    QTRY_VERIFY_WITH_TIMEOUT(player.Position() > 1200, 5000);
    QTest::qWait(300);
    const Recording mine = rec.recording();
    QVERIFY2(loudest(mine, 440) > 0.2, qPrintable(QString::number(loudest(mine, 440))));
    QVERIFY2(loudest(mine, 1000) < 0.01, qPrintable(QString::number(loudest(mine, 1000))));

    QVERIFY(beside.process.waitForFinished(20000));
    QCOMPARE(beside.process.exitCode(), 0);
    const QStringList heard =
        QString::fromUtf8(beside.process.readAllStandardOutput()).trimmed().split(' ');
    QCOMPARE(heard.size(), 3);
    QVERIFY2(heard[1].toDouble() > 0.2, "the other suite does not hear itself");
    QVERIFY2(heard[2].toDouble() < 0.01, "the other suite hears ours");
    QVERIFY2(!listed(theirs), "its sink outlived it");
}

void TestOwnSink::aSinkLeftByAKilledSuiteIsUnloadedByTheNext() {
    QString left;
    {
        Beside killed(1000, 440, 20000);
        left = killed.playing();
        QVERIFY2(!left.isEmpty(), "the other suite does not play");
        ::kill(pid_t(killed.process.processId()), SIGKILL);
        QVERIFY(killed.process.waitForFinished(5000));
    }
    QVERIFY(listed(left));
    Beside next(1000, 440, 100);
    QVERIFY(!next.playing().isEmpty());
    QVERIFY(next.process.waitForFinished(20000));
    QVERIFY2(!listed(left), "the killed suite's sink is still there");
    QVERIFY(listed(SuiteSink::current())); // ours is not touched
}

int main(int argc, char** argv) {
    Application app(argc, argv);
    if (argc == 5 && QByteArray(argv[1]) == "--beside")
        return playBeside(QByteArray(argv[2]).toDouble(), QByteArray(argv[3]).toDouble(),
                          QByteArray(argv[4]).toInt());
    SuiteSink sink;
    TestOwnSink tc;
    return QTest::qExec(&tc, argc, argv);
}
#include "tst_ownsink.moc"
