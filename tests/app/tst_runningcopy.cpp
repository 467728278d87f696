// The built program run from a folder of its own, as from a USB stick: one copy per folder (a
// second start brings the first one's window to the front and ends), and a folder that stays
// the program's for the whole run, also when the executable's file goes away meanwhile.
#include "app/musik.h"
#include "platform/singleinstance.h"
#include "support/programcopy.h"
#include "support/testenv.h"

#include <QDir>
#include <QProcess>
#include <csignal>

namespace {
// A started copy has caught the termination signals and fixed its folder once it holds the
// folder's lock.
bool holdsTheFolder(const ProgramCopy& copy, const QProcess& process) {
    return copy.lockHolder() == process.processId();
}

// Ends a copy as the desktop's shut-down does; true when it ended cleanly.
bool terminate(QProcess& process) {
    ::kill(pid_t(process.processId()), SIGTERM);
    return process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

// The copy's second start: ends by itself, with 0 when the running copy answered.
int secondStart(const ProgramCopy& copy) {
    QProcess second;
    copy.start(second);
    if (!second.waitForFinished(60000)) {
        second.kill();
        second.waitForFinished();
        return -1;
    }
    return second.exitStatus() == QProcess::NormalExit ? second.exitCode() : -1;
}
} // namespace

class TestRunningCopy : public QObject {
    Q_OBJECT
private slots:
    void secondStartHandsOverToTheRunningCopy();
    void secondStartBringsTheWindowToTheFront();
    void folderStaysWhenTheExecutableGoes();
};

void TestRunningCopy::secondStartHandsOverToTheRunningCopy() {
    ProgramCopy copy;
    QProcess first;
    copy.start(first);
    QTRY_VERIFY_WITH_TIMEOUT(holdsTheFolder(copy, first), 60000);

    QCOMPARE(secondStart(copy), 0);
    QCOMPARE(first.state(), QProcess::Running);
    const QString log = QString::fromUtf8(copy.read("hufklang.log"));
    QVERIFY2(log.contains("Hufklang läuft bereits in " + copy.path() + " - dieser Start endet"),
             qPrintable(log));
    QVERIFY(holdsTheFolder(copy, first));

    // Killed, it leaves its lock and its socket behind: the next start takes both over.
    first.kill();
    QVERIFY(first.waitForFinished());
    QProcess next;
    copy.start(next);
    QTRY_VERIFY_WITH_TIMEOUT(holdsTheFolder(copy, next), 60000);
    QCOMPARE(secondStart(copy), 0);
    QVERIFY(terminate(next));
    QVERIFY(!copy.exists("hufklang.lock"));
    QVERIFY(copy.exists("hufklang.INI"));
}

// This test is the running copy, with the real window minimized behind another one; the
// program started on the same folder brings it to the front.
void TestRunningCopy::secondStartBringsTheWindowToTheFront() {
    ProgramCopy copy;
    Application::setExeName(copy.executable());
    SingleInstance running(Application::programFolder());
    QVERIFY(running.isFirst());
    TfrmMusik frm;
    frm.show();
    running.showOnRequest(&frm);
    frm.showMinimized();
    QWidget other;
    other.show();
    other.activateWindow();
    QTRY_VERIFY(other.isActiveWindow());

    QProcess second;
    copy.start(second);
    QTRY_VERIFY_WITH_TIMEOUT(second.state() == QProcess::NotRunning, 60000);
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    QVERIFY(!frm.isMinimized());
    QTRY_VERIFY(frm.isActiveWindow());
    Application::setExeName(QString());
}

// The stick drops out for a moment: the running executable's link now reads "… (deleted)".
// The settings written at the close still go to the program's folder, under their name.
void TestRunningCopy::folderStaysWhenTheExecutableGoes() {
    ProgramCopy copy;
    QProcess program;
    copy.start(program);
    QTRY_VERIFY_WITH_TIMEOUT(holdsTheFolder(copy, program), 60000);
    QVERIFY(QFile::remove(copy.executable()));
    QVERIFY(QFile::symLinkTarget(QString("/proc/%1/exe").arg(program.processId()))
                .endsWith(" (deleted)"));

    QVERIFY(terminate(program));
    QVERIFY(copy.read("hufklang.INI").startsWith("[Musik]\r\n"));
    QCOMPARE(QDir(copy.dataFolder()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

MUSIK_TEST_MAIN(TestRunningCopy)
#include "tst_runningcopy.moc"
