// A process killed at any moment while it writes its settings and its working list leaves
// every file on disk whole: the old content or the new one, never a mix or a truncation.
#include "app/musik.h"
#include "support/testenv.h"

#include <QProcess>
#include <QRandomGenerator>
#include <csignal>
#include <cstdio>

namespace {
QStringList listWith(int entries) {
    QStringList list;
    for (int i = 0; i < entries; ++i)
        list << QStringLiteral("/musik/titel %1.mp3").arg(i);
    return list;
}

// Child mode: save the settings and the background list in a loop, alternating two states,
// until killed. The list is written by the operator's delete command with nothing selected.
[[noreturn]] void writeLoop(const QString& folder) {
    Application::setExeName(folder + "hufklang"); // folder ends in a separator
    TfrmMusik frm;
    for (int i = 0;; ++i) {
        frm.TrackBarPlayer1->setValue(i % 2 ? 700 : 300);
        frm.SiegerFileName = i % 2 ? QString(4000, 'b') : QStringLiteral("/a.mp3");
        frm.EinstellungenSpeichern();
        frm.ListBox1->setEntries(listWith(i % 2 ? 3000 : 2));
        frm.SongausPlayListelschen1->trigger();
        if (i == 1) {
            std::fputs("writing\n", stdout);
            std::fflush(stdout);
        }
    }
}

QByteArray settingsWith(int volume, const QByteArray& sieger, const QByteArray& listPath) {
    return "[Musik]\r\nEroeffnung=\r\nEinritt=\r\nSieger=" + sieger +
           "\r\nEhrenrunde=\r\nVolumen2=100\r\nVolumen1=" + QByteArray::number(volume) +
           "\r\nHintergrundFileName=" + listPath + "\r\nPausenFileName=\r\n";
}

QByteArray listFileWith(int entries) {
    QByteArray bytes;
    for (const QString& entry : listWith(entries))
        bytes += entry.toUtf8() + "\r\n";
    return bytes;
}
} // namespace

class TestCrashSafety : public QObject {
    Q_OBJECT
private slots:
    void killedWhileSavingLeavesWholeFiles();
};

void TestCrashSafety::killedWhileSavingLeavesWholeFiles() {
    ProgramFolder folder;
    const QByteArray list = folder.file("hintergrund.ls").toUtf8();
    // The first save of a run comes before the first list write has set the list's path.
    const QList<QByteArray> wholeSettings = {settingsWith(300, "/a.mp3", ""),
                                             settingsWith(300, "/a.mp3", list),
                                             settingsWith(700, QByteArray(4000, 'b'), list)};
    const QList<QByteArray> wholeLists = {listFileWith(2), listFileWith(3000)};
    for (int round = 0; round < 20; ++round) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), {"--write-loop", folder.path()});
        QVERIFY(child.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(child.canReadLine(), 20000);
        QTest::qWait(QRandomGenerator::global()->bounded(5, 60));
        ::kill(pid_t(child.processId()), SIGKILL);
        QVERIFY(child.waitForFinished());
        const QByteArray settings = folder.read("hufklang.INI");
        QVERIFY2(wholeSettings.contains(settings), settings.left(200).constData());
        const QByteArray listFile = folder.read("hintergrund.ls");
        QVERIFY2(wholeLists.contains(listFile), listFile.left(200).constData());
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
