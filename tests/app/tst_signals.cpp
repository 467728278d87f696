// SIGTERM and Ctrl-C end the running program as closing its window does, also once music has
// played, while a box waits for the operator and while a start waits for a file that stalls:
// the settings are saved and it ends at once.
#include "app/musik.h"
#include "audio/mediaplayer.h"
#include "continuous/lists.h"
#include "platform/signals.h"
#include "support/audio_fixtures.h"
#include "support/stallingfolder.h"
#include "support/testenv.h"

#include <QMessageBox>
#include <QProcess>
#include <QTimer>
#include <csignal>
#include <cstdio>

namespace {
// Child mode: the program as main() runs it, with a song playing on each player, the single
// titles' slider moved, and with `withBox` a box open; "ready" once all of that holds. With
// `stalled`, a slot whose file never answers is started right after "ready".
int runProgram(const QString& folder, const QString& song, bool withBox, const QString& stalled) {
    Application::setExeName(folder + "hufklang");
    TfrmMusik frm;
    closeWindowOnSignals(&frm);
    frm.show();
    frm.TrackBarPlayer1->setValue(700);
    frm.SiegerFileName = song;
    frm.btnPlaySiegerClick(&frm);
    frm.ListBox1->setEntries({song});
    frm.ListBox1->selectIndex(0);
    frm.btnMediaPlayer2StartClick(&frm);
    QTimer::singleShot(100, &frm, [&frm, withBox, stalled] {
        std::fputs("ready\n", stdout);
        std::fflush(stdout);
        if (withBox) QMessageBox::information(&frm, "MP3", "wartet auf OK");
        if (!stalled.isEmpty()) {
            frm.EinrittFileName = stalled;
            frm.btnPlayEinrittClick(&frm);
        }
    });
    const bool playing = frm.MediaPlayer1->DeviceID() != 0 && frm.MediaPlayer2->DeviceID() != 0;
    Application::exec();
    std::fputs(playing ? "ended after playing\n" : "ended\n", stdout);
    return 0;
}
} // namespace

class TestSignals : public QObject {
    Q_OBJECT
private slots:
    void signalEndsTheProgramLikeClosingIt_data();
    void signalEndsTheProgramLikeClosingIt();
};

void TestSignals::signalEndsTheProgramLikeClosingIt_data() {
    QTest::addColumn<int>("signal");
    QTest::addColumn<bool>("withBox");
    QTest::addColumn<bool>("whileStalled");
    QTest::newRow("SIGTERM") << int(SIGTERM) << false << false;
    QTest::newRow("Ctrl-C") << int(SIGINT) << false << false;
    QTest::newRow("SIGTERM while a box waits") << int(SIGTERM) << true << false;
    QTest::newRow("SIGTERM while a start waits for a stalled file")
        << int(SIGTERM) << false << true;
}

void TestSignals::signalEndsTheProgramLikeClosingIt() {
    QFETCH(int, signal);
    QFETCH(bool, withBox);
    QFETCH(bool, whileStalled);
    ProgramFolder folder;
    StallingFolder stick;
    if (whileStalled && !stick.mounted()) QSKIP("no FUSE here");
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                {"--program", folder.path(), tone(440, 20000).path,
                 withBox        ? "box"
                 : whileStalled ? stick.unreadableFile()
                                : "plain"});
    QVERIFY(child.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(child.canReadLine(), 30000);
    QCOMPARE(child.readLine(), QByteArray("ready\n"));

    ::kill(pid_t(child.processId()), signal);
    QByteArray said;
    if (whileStalled) {
        // Its window closes and its loop ends at once. A thread still waits in the stalled
        // read, and the kernel ends the process only once the disk lets go of it.
        QTRY_VERIFY_WITH_TIMEOUT((said += child.readAll()).contains("ended"), 10000);
        stick.release();
    }
    QVERIFY2(child.waitForFinished(10000), "the program did not end");
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 0);
    QCOMPARE(said + child.readAll(), QByteArray("ended after playing\n"));
    const QByteArray settings = folder.read("hufklang.INI");
    QVERIFY2(settings.contains("\r\nVolumen1=700\r\n"), settings.constData());
}

int main(int argc, char** argv) {
    if (argc == 5 && QByteArray(argv[1]) == "--program") {
        Application app(argc, argv);
        const QByteArray mode = argv[4];
        return runProgram(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                          mode == "box",
                          mode.startsWith('/') ? QString::fromLocal8Bit(mode) : QString());
    }
    Application app(argc, argv);
    TestSignals tc;
    return QTest::qExec(&tc, argc, argv);
}
#include "tst_signals.moc"
