// Global keys on X11: with "GlobaleTasten=1" and another program's window holding the focus,
// a key sent by xdotool still starts its slot, also while the program's error box, a notice or
// a file dialog is open. The window runs on its own X server (Xvfb) in a child process, since
// the suite itself runs without a window system.
#include "app/musik.h"
#include "desk/desk.h"
#include "desk/globalkeys.h"
#include "platform/exception.h"
#include "platform/notice.h"
#include "support/audio_fixtures.h"
#include "support/testenv.h"

#include <QProcess>
#include <QStandardPaths>
#include <cstdio>

#include <X11/Xlib.h>

namespace {
const char* const childVariable = "HUFKLANG_TEST_GLOBALKEYS_CHILD";

// What is open in the child when the key comes: "none", "errorbox", "notice" or "filedialog".
QString openThing() {
    return qEnvironmentVariable(childVariable);
}

bool thingIsOpen() {
    if (openThing() == "notice") return Notice::current() && Notice::current()->isVisible();
    if (openThing() == "none") return true;
    return QApplication::activeModalWidget() != nullptr;
}

// Another X client's window takes the focus; prints READY, then STARTED once a key has started
// "Einritt" while the thing is still open.
int awaitKey(TfrmMusik& frm) {
    Display* other = XOpenDisplay(nullptr);
    if (!other) return 2;
    const Window window =
        XCreateSimpleWindow(other, DefaultRootWindow(other), 0, 0, 200, 100, 0, 0, 0);
    XMapWindow(other, window);
    XSync(other, False);
    QTest::qWait(100);
    XSetInputFocus(other, window, RevertToParent, CurrentTime);
    XSync(other, False);

    Window focused = 0;
    int revert = 0;
    XGetInputFocus(other, &focused, &revert);
    const bool listening =
        QTest::qWaitFor([&] { return frm.desk->globalKeys->isListening(); }, 10000);
    if (openThing() == "notice")
        Notice::tell("MP3", QString::fromUtf8("Übersprungen, weil nicht spielbar"), &frm);
    std::printf("%s focus=%s\n", listening ? "READY" : "NOT-LISTENING",
                focused == window ? "other" : "elsewhere");
    std::fflush(stdout);
    if (!listening || focused != window) return 3;

    const bool started = QTest::qWaitFor([&] { return frm.btnStopEinritt->isEnabled(); }, 15000);
    const bool open = thingIsOpen();
    std::printf("%s\n", !started ? "NOTHING" : open ? "STARTED" : "STARTED-BUT-CLOSED");
    std::fflush(stdout);
    XCloseDisplay(other);
    return started && open ? 0 : 1;
}

// The child: the window with global keys on and the thing open.
int runChild(int argc, char** argv) {
    Application app(argc, argv);
    ProgramFolder folder;
    folder.write("hufklang.INI",
                 "[Musik]\r\nEinritt=" + tone(660, 3000).path.toUtf8() + "\r\nGlobaleTasten=1\r\n");
    TfrmMusik frm;
    frm.show();
    QTest::qWait(300);
    // A box or dialog waits in its own loop: the rest runs from there.
    int result = 4;
    bool done = false;
    QTimer::singleShot(300, [&] {
        result = awaitKey(frm);
        done = true;
        if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
    });
    if (openThing() == "errorbox")
        Application::ShowException(Exception("Das Protokoll kann nicht geschrieben werden"));
    else if (openThing() == "filedialog")
        frm.btnAuswahlSiegerClick(&frm);
    return QTest::qWaitFor([&] { return done; }, 60000) ? result : 5;
}
} // namespace

class TestGlobalKeys : public QObject {
    Q_OBJECT
private slots:
    void keyReachesUsWhileAnotherWindowHasTheFocus_data();
    void keyReachesUsWhileAnotherWindowHasTheFocus();
};

void TestGlobalKeys::keyReachesUsWhileAnotherWindowHasTheFocus_data() {
    QTest::addColumn<QString>("open");
    QTest::newRow("nothing open") << "none";
    QTest::newRow("the error box open") << "errorbox";
    QTest::newRow("a notice shown") << "notice";
    QTest::newRow("a file dialog open") << "filedialog";
}

void TestGlobalKeys::keyReachesUsWhileAnotherWindowHasTheFocus() {
    QFETCH(QString, open);
    const QString xvfb = QStandardPaths::findExecutable("Xvfb");
    const QString xdotool = QStandardPaths::findExecutable("xdotool");
    if (xvfb.isEmpty() || xdotool.isEmpty()) QSKIP("Xvfb or xdotool is not installed");

    // Xvfb picks a free display and tells its number on stdout.
    QProcess server;
    server.start(xvfb, {"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "1024x768x24"});
    QVERIFY(server.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(server.canReadLine(), 10000);
    const QString display = ":" + QString::fromLatin1(server.readLine()).trimmed();

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", display);
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert(childVariable, open);
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {});
    QVERIFY(child.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(child.canReadLine() || child.state() == QProcess::NotRunning, 60000);
    const QString ready = QString::fromLatin1(child.readLine()).trimmed();
    QCOMPARE(ready, QString("READY focus=other"));

    QProcess key;
    key.setProcessEnvironment(env);
    key.start(xdotool, {"key", "F2"});
    QVERIFY(key.waitForFinished(10000));
    QCOMPARE(key.exitCode(), 0);

    QVERIFY(child.waitForFinished(30000));
    QCOMPARE(QString::fromLatin1(child.readAll()).trimmed(), QString("STARTED"));
    QCOMPARE(child.exitCode(), 0);
    server.terminate();
    server.waitForFinished(5000);
}

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsSet(childVariable)) return runChild(argc, argv);
    Application app(argc, argv);
    TestGlobalKeys test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_globalkeys.moc"
