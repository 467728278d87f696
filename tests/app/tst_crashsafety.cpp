// A process killed at any moment while it writes its settings leaves every file on disk
// whole: the old content or the new one, never a mix or a truncation.
#include "app/musik.h"
#include "support/testenv.h"

#include <QProcess>
#include <QRandomGenerator>
#include <csignal>
#include <cstdio>

namespace {
// Child mode: save the settings in a loop, alternating two states, until killed.
[[noreturn]] void writeLoop(const QString& folder) {
    Application::setExeName(folder + "/hufklang");
    TfrmMusik frm;
    std::fputs("writing\n", stdout);
    std::fflush(stdout);
    for (int i = 0;; ++i) {
        frm.TrackBarPlayer1->setValue(i % 2 ? 700 : 300);
        frm.SiegerFileName = i % 2 ? QString(4000, 'b') : QStringLiteral("/a.mp3");
        frm.EinstellungenSpeichern();
    }
}

QByteArray settingsWith(int volume, const QByteArray& sieger) {
    return "[Musik]\r\nEroeffnung=\r\nEinritt=\r\nSieger=" + sieger +
           "\r\nEhrenrunde=\r\nVolumen2=100\r\nVolumen1=" + QByteArray::number(volume) +
           "\r\nHintergrundFileName=\r\nPausenFileName=\r\n";
}
} // namespace

class TestCrashSafety : public QObject {
    Q_OBJECT
private slots:
    void killedWhileSavingLeavesWholeFiles();
};

void TestCrashSafety::killedWhileSavingLeavesWholeFiles() {
    ProgramFolder folder;
    const QList<QByteArray> whole = {settingsWith(300, "/a.mp3"),
                                     settingsWith(700, QByteArray(4000, 'b'))};
    for (int round = 0; round < 20; ++round) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), {"--write-loop", folder.path()});
        QVERIFY(child.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(child.canReadLine(), 20000);
        QTest::qWait(QRandomGenerator::global()->bounded(5, 60));
        ::kill(pid_t(child.processId()), SIGKILL);
        QVERIFY(child.waitForFinished());
        const QByteArray onDisk = folder.read("hufklang.INI");
        QVERIFY2(whole.contains(onDisk), onDisk.left(200).constData());
    }
}

int main(int argc, char** argv) {
    if (argc == 3 && QByteArray(argv[1]) == "--write-loop") {
        Application app(argc, argv);
        writeLoop(QString::fromLocal8Bit(argv[2]));
    }
    Application app(argc, argv);
    TestCrashSafety tc;
    return QTest::qExec(&tc, argc, argv);
}
#include "tst_crashsafety.moc"
