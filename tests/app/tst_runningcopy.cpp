// The built program run from a folder of its own, as from a USB stick: one copy per folder (a
// second start brings the first one's window to the front and ends; two at the same moment
// give one window), something that is no file as its lock or its settings never holds it up,
// and a folder that stays the program's for the whole run, also when the executable's file
// goes away meanwhile. What it writes there is the user's alone.
#include "app/musik.h"
#include "platform/singleinstance.h"
#include "support/odd_fixtures.h"
#include "support/programcopy.h"
#include "support/testenv.h"

#include <QDir>
#include <QProcess>
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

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

unsigned modeOf(const QString& path) {
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 0777 : 0;
}

// Ends a process that would not end, so that a failed test leaves nothing running.
void killIfRunning(QProcess& process) {
    if (process.state() == QProcess::NotRunning) return;
    process.kill();
    process.waitForFinished();
}
} // namespace

class TestRunningCopy : public QObject {
    Q_OBJECT
private slots:
    void secondStartHandsOverToTheRunningCopy();
    void secondStartBringsTheWindowToTheFront();
    void twoStartsAtOnceGiveOneWindow();
    void noFileAsTheLockEndsTheStart_data();
    void noFileAsTheLockEndsTheStart();
    void startEndsOnSignalWhileTheRunningCopyDoesNotAnswer();
    void endsOnSignalWithSettingsThatAreNoFile_data();
    void endsOnSignalWithSettingsThatAreNoFile();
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
    // The settings hold the remote's keys; none of it is anybody else's.
    for (const char* name : {"hufklang.INI", "hufklang.log", "sendung.journal"})
        QVERIFY2(modeOf(copy.file(name)) == 0600, name);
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

// A lock left by a copy on another computer, and two starts at the same moment: the system
// gives the lock to one of them, the other hands over to it.
void TestRunningCopy::twoStartsAtOnceGiveOneWindow() {
    for (int trial = 0; trial < 4; ++trial) {
        ProgramCopy copy;
        QFile lock(copy.file("hufklang.lock"));
        QVERIFY(lock.open(QIODevice::WriteOnly));
        lock.write("4242\nhufklang\nder-andere-laptop\n");
        lock.close();
        QProcess one, two;
        copy.start(one);
        copy.start(two);
        QTRY_VERIFY_WITH_TIMEOUT(holdsTheFolder(copy, one) || holdsTheFolder(copy, two), 60000);
        QProcess& winner = holdsTheFolder(copy, one) ? one : two;
        QProcess& other = &winner == &one ? two : one;
        QVERIFY(other.waitForFinished(60000));
        QCOMPARE(other.exitCode(), 0); // it reached the running copy
        QCOMPARE(winner.state(), QProcess::Running);
        QVERIFY(terminate(winner));
        killIfRunning(one);
        killIfRunning(two);
    }
}

void TestRunningCopy::noFileAsTheLockEndsTheStart_data() {
    QTest::addColumn<QString>("thing");
    QTest::newRow("pipe") << "fifo";
    QTest::newRow("folder") << "folder";
}

// The start says why it cannot run, in the log and in a box that nobody may be there to
// answer: the desktop's shut-down still ends it.
void TestRunningCopy::noFileAsTheLockEndsTheStart() {
    QFETCH(QString, thing);
    ProgramCopy copy;
    if (thing == "fifo") makeFifo(copy.path(), "hufklang.lock");
    if (thing == "folder") QVERIFY(QDir().mkpath(copy.file("hufklang.lock")));
    QProcess program;
    copy.start(program);
    const QString refusal = "Die Sperrdatei " + copy.file("hufklang.lock") +
                            QString::fromUtf8(" ist keine gewöhnliche Datei");
    QTRY_VERIFY_WITH_TIMEOUT(QString::fromUtf8(copy.read("hufklang.log")).contains(refusal), 60000);
    QVERIFY(
        !QString::fromUtf8(copy.read("hufklang.log")).contains(QString::fromUtf8("läuft bereits")));
    ::kill(pid_t(program.processId()), SIGTERM);
    const bool ended = program.waitForFinished(30000);
    killIfRunning(program);
    QVERIFY(ended);
    QCOMPARE(program.exitCode(), 1);
    QVERIFY(!copy.exists("hufklang.INI")); // no window ran
}

// A copy that holds the lock but never answers (hung, or stopped in a debugger): the second
// start's box waits for nobody, and the desktop's shut-down still ends it.
void TestRunningCopy::startEndsOnSignalWhileTheRunningCopyDoesNotAnswer() {
    ProgramCopy copy;
    const int held = ::open(QFile::encodeName(copy.file("hufklang.lock")).constData(),
                            O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    QVERIFY(held >= 0);
    QCOMPARE(::flock(held, LOCK_EX | LOCK_NB), 0);
    QProcess program;
    copy.start(program);
    QTRY_VERIFY_WITH_TIMEOUT(
        QString::fromUtf8(copy.read("hufklang.log")).contains(QString::fromUtf8("antwortet nicht")),
        60000);
    ::kill(pid_t(program.processId()), SIGTERM);
    const bool ended = program.waitForFinished(30000);
    killIfRunning(program);
    ::close(held);
    QVERIFY(ended);
}

void TestRunningCopy::endsOnSignalWithSettingsThatAreNoFile_data() {
    QTest::addColumn<QString>("thing");
    QTest::newRow("link to a device") << "device";
    QTest::newRow("link to a pipe") << "fifo";
}

void TestRunningCopy::endsOnSignalWithSettingsThatAreNoFile() {
    QFETCH(QString, thing);
    ProgramCopy copy;
    QTemporaryDir elsewhere;
    const QString node = thing == "device" ? makeDeviceNode(elsewhere.path(), "knoten")
                                           : makeFifo(elsewhere.path(), "pipe");
    QVERIFY(QFile::link(node, copy.file("hufklang.INI")));
    QProcess program;
    copy.start(program);
    QTRY_VERIFY_WITH_TIMEOUT(holdsTheFolder(copy, program), 60000);
    ::kill(pid_t(program.processId()), SIGTERM);
    const bool ended = program.waitForFinished(30000);
    killIfRunning(program);
    QVERIFY(ended);
    QVERIFY(QFileInfo(copy.file("hufklang.INI")).isSymLink());
    struct stat st;
    QVERIFY(::stat(QFile::encodeName(node).constData(), &st) == 0);
    QVERIFY(thing == "device" ? S_ISCHR(st.st_mode) : S_ISFIFO(st.st_mode));
    QVERIFY(QString::fromUtf8(copy.read("hufklang.log")).contains(copy.file("hufklang.INI")));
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
