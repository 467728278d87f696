// Global keys on X11, each case on its own X server (Xvfb) with the window in a child process,
// since the suite itself runs without a window system: with "GlobaleTasten=1" a global key sent
// by xdotool runs its command whether another program's window or ours has the focus, also
// while the program's error box, a notice of a passed-over song or a file dialog is open; a
// window key alone, or a global key without Ctrl, Alt or the Windows key written into the
// settings file, is not taken from the program that has the focus; and a global key
// that another X client holds is named in the dialog "Einstellungen", where a button waiting
// for a key gets even one of our own global keys. The child's players run on the offline clock:
// the keys are the point here, not the sound.
#include "../continuous/helpers.h"
#include "app/families.h"
#include "app/musik.h"
#include "audio/decode/sndfileloader.h"
#include "audio/sdlloader.h"
#include "commands/commands.h"
#include "desk/desk.h"
#include "desk/globalkeys.h"
#include "platform/exception.h"
#include "platform/notice.h"
#include "support/audio_fixtures.h"
#include "support/offlinewindow.h"
#include "support/testenv.h"

#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTabWidget>
#include <QWindow>
#include <cstdio>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

namespace {
const char* const childVariable = "HUFKLANG_TEST_GLOBALKEYS_CHILD";

// What the child is told, as "open,before,focus[,line]": what is open when the key comes
// ("none", "errorbox", "notice", "filedialog"), what plays before ("idle", "both"), which window
// has the focus ("other", "ours") and a further line of its settings file. "held" alone asks
// for the dialog with a key held elsewhere.
QStringList childCase() {
    return qEnvironmentVariable(childVariable).split(',');
}

bool thingIsOpen(const QString& open) {
    if (open == "notice") return Notice::current() && Notice::current()->isVisible();
    if (open == "none") return true;
    return QApplication::activeModalWidget() != nullptr;
}

// True once `w` is shown on the X server: a focus request it makes on its way there is made.
bool onScreen(QWidget* w) {
    return w && w->windowHandle() && w->windowHandle()->isExposed();
}

// The slot that plays, -1 for none.
int playingSlot(TfrmMusik& frm) {
    for (int i = 0; i < 4; ++i)
        if (slotRows[i].stop.in(frm)->isEnabled()) return i;
    return -1;
}

QString playingList(TfrmMusik& frm) {
    if (stateMismatch(frm, Player::Background).isEmpty()) return "background";
    if (stateMismatch(frm, Player::Break).isEmpty()) return "break";
    return stateMismatch(frm, Player::Stopped).isEmpty() ? "stopped" : "unclear";
}

// A window of another X client, given the focus; it counts the keys it receives.
struct OtherWindow {
    Display* display = XOpenDisplay(nullptr);
    Window window = 0;
    OtherWindow() {
        if (!display) return;
        window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 200, 100, 0, 0, 0);
        XSelectInput(display, window, KeyPressMask);
        XMapWindow(display, window);
        XSync(display, False);
    }
    ~OtherWindow() {
        if (display) XCloseDisplay(display);
    }
    bool focus() {
        XSetInputFocus(display, window, RevertToParent, CurrentTime);
        XSync(display, False);
        Window focused = 0;
        int revert = 0;
        XGetInputFocus(display, &focused, &revert);
        return focused == window;
    }
    int keysReceived() {
        int count = 0;
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            // The modifiers pressed on the way to a key are no key of their own.
            if (event.type == KeyPress && !IsModifierKey(XLookupKeysym(&event.xkey, 0))) ++count;
        }
        return count;
    }
};

// Prints READY once listening with the focus where the case wants it, then, after the key,
// what it did: "RAN <command>" or "NOTHING", the slot and list that play, whether the thing is
// still open and how many keys the other window received.
int awaitKey(OfflineWindow& frm, const QStringList& c, OtherWindow& other) {
    const QString open = c[0];
    if (c[1] == "both") {
        frm.btnPlayEinrittClick(&frm);
        frm.btnMediaPlayer2StartClick(&frm);
    }
    // Ours on the screen first, so that no late focus request of ours takes the focus back.
    (void)QTest::qWaitFor([&] { return open == "notice" || thingIsOpen(open); }, 10000);
    QWidget* modal = QApplication::activeModalWidget();
    (void)QTest::qWaitFor([&] { return onScreen(&frm) && (!modal || onScreen(modal)); }, 10000);
    const bool focused =
        c[2] == "ours" ? (frm.activateWindow(), QTest::qWaitForWindowActive(&frm)) : other.focus();
    const bool listening =
        QTest::qWaitFor([&] { return frm.desk->globalKeys->isListening(); }, 10000);
    if (open == "notice") {
        // A song the list passes over raises the notice by itself.
        frm.ListBox1->setEntries({tone(1000, 300).path, corruptMp3File(), tone(1000, 20000).path});
        frm.ListBox1->selectIndex(0);
        frm.btnMediaPlayer2StartClick(&frm);
        if (!frm.advanceUntil([] { return Notice::current() && Notice::current()->isVisible(); },
                              10000)) {
            std::printf("NO-NOTICE\n");
            return 6;
        }
        (void)QTest::qWaitFor([] { return onScreen(Notice::current()); }, 10000);
    }
    std::printf("%s focus=%s\n", listening ? "READY" : "NOT-LISTENING", focused ? "ok" : "wrong");
    std::fflush(stdout);
    if (!listening || !focused) return 3;

    QSignalSpy ran(frm.commands, &Commands::ran);
    // The key ends as our command or at the other window, whichever holds it.
    int otherKeys = 0;
    (void)QTest::qWaitFor(
        [&] {
            otherKeys += other.keysReceived();
            return !ran.isEmpty() || otherKeys > 0;
        },
        4000);
    // Proves that it did not reach both: the other end would have it within a round trip.
    QTest::qWait(200);
    otherKeys += other.keysReceived();
    const QString what =
        ran.isEmpty() ? QString("NOTHING")
                      : "RAN " + QString(rowOf(ran[0][0].value<Command>()).name) + " " +
                            (ran[0][1].value<Trigger>() == Trigger::Global ? "global" : "other");
    std::printf("%s single=%d music=%s open=%d other=%d\n", qPrintable(what), playingSlot(frm),
                qPrintable(playingList(frm)), thingIsOpen(open) ? 1 : 0, otherKeys);
    std::fflush(stdout);
    return 0;
}

// Another X client holds Ctrl+Shift+F2 before the program starts; prints what the dialog's
// page "Tasten" says next to each global key that has a note, then lets the parent press
// Sieger's own global key on its button, which must reach the button rather than the grab.
int heldElsewhere(TfrmMusik& frm) {
    const bool listening =
        QTest::qWaitFor([&] { return frm.desk->globalKeys->isListening(); }, 10000);
    QSignalSpy ran(frm.commands, &Commands::ran);
    QString assigned;
    answerNextModal([&](QWidget* dialog) {
        QStringList notes;
        for (QLabel* label : dialog->findChildren<QLabel*>(QRegularExpression("^lblGlobalTaste")))
            if (!label->text().isEmpty()) notes << label->objectName() + ": " + label->text();
        std::printf("%s\n%s\n", listening ? "LISTENING" : "NOT-LISTENING",
                    qPrintable(notes.join('|')));
        auto* tabs = dialog->findChild<QTabWidget*>("tabEinstellungen");
        tabs->setCurrentWidget(dialog->findChild<QWidget*>("pageTasten"));
        dialog->activateWindow();
        const bool active = QTest::qWaitForWindowActive(dialog);
        auto* button = dialog->findChild<QPushButton*>("btnGlobalTasteSieger");
        QTest::mouseClick(button, Qt::LeftButton);
        std::printf("%s\n", active ? "WAITING" : "DIALOG-NOT-ACTIVE");
        std::fflush(stdout);
        const QString waiting = button->text();
        (void)QTest::qWaitFor([&] { return button->text() != waiting; }, 10000);
        assigned = button->text();
        static_cast<QDialog*>(dialog)->reject();
    });
    frm.btnEinstellungenClick(&frm);
    // Proves that the key the button took ran no command as well, not even one posted late.
    QTest::qWait(200);
    std::printf("%s ran=%d\n", qPrintable(assigned), int(ran.size()));
    std::fflush(stdout);
    return 0;
}

// The child: the window with global keys on and the thing open.
int runChild(int argc, char** argv) {
    Application app(argc, argv);
    qRegisterMetaType<Command>();
    qRegisterMetaType<Trigger>();
    const QStringList c = childCase();
    Display* holder = nullptr;
    if (c[0] == "held") {
        holder = XOpenDisplay(nullptr);
        XGrabKey(holder, XKeysymToKeycode(holder, XK_F2), ControlMask | ShiftMask,
                 DefaultRootWindow(holder), False, GrabModeAsync, GrabModeAsync);
        XSync(holder, False);
    }
    ProgramFolder folder;
    QByteArray ini = "[Musik]\r\nGlobaleTasten=1\r\n";
    for (int i = 0; i < 4; ++i)
        ini += QByteArray(slotRows[i].settingsKey) + "=" +
               tone(400 + 100 * i, 20000).path.toUtf8() + "\r\n";
    if (c.size() > 3) ini += c[3].toUtf8() + "\r\n";
    folder.write("hufklang.INI", ini);
    OtherWindow other;
    OfflineWindow frm;
    frm.ListBox1->setEntries({tone(1000, 20000).path});
    frm.ListBox1->selectIndex(0);
    frm.show();
    (void)QTest::qWaitForWindowExposed(&frm);
    // The audio libraries are loaded before any key: a start while the system's loader is busy
    // with them can outlast the open's bound on a busy machine, which is no global key's doing.
    sdl();
    sndfile();
    if (holder) {
        const int result = heldElsewhere(frm);
        XCloseDisplay(holder);
        return result;
    }
    // A box or dialog waits in its own loop: the rest runs from there.
    int result = 4;
    bool done = false;
    QTimer::singleShot(0, [&] {
        result = awaitKey(frm, c, other);
        done = true;
        if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
    });
    if (c[0] == "errorbox")
        Application::ShowException(Exception("Das Protokoll kann nicht geschrieben werden"));
    else if (c[0] == "filedialog")
        frm.btnAuswahlSiegerClick(&frm);
    return QTest::qWaitFor([&] { return done; }, 60000) ? result : 5;
}

// Xvfb on a free display, and the child on it.
struct ChildOnXvfb {
    QProcess server, child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();

    bool start(const QString& childCase) {
        const QString xvfb = QStandardPaths::findExecutable("Xvfb");
        server.start(xvfb, {"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "1024x768x24"});
        if (!server.waitForStarted()) return false;
        if (!QTest::qWaitFor([&] { return server.canReadLine(); }, 10000)) return false;
        env.insert("DISPLAY", ":" + QString::fromLatin1(server.readLine()).trimmed());
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert(childVariable, childCase);
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), {});
        return child.waitForStarted();
    }
    QString nextLine() {
        if (!QTest::qWaitFor([&] { return child.canReadLine(); }, 60000)) return "NO-LINE";
        return QString::fromLatin1(child.readLine()).trimmed();
    }
    int xdotool(const QString& key) {
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(QStandardPaths::findExecutable("xdotool"), {"key", key});
        return p.waitForFinished(10000) ? p.exitCode() : -1;
    }
    ~ChildOnXvfb() {
        if (!child.waitForFinished(30000)) child.kill();
        server.terminate();
        server.waitForFinished(5000);
    }
};

bool toolsThere() {
    return !QStandardPaths::findExecutable("Xvfb").isEmpty() &&
           !QStandardPaths::findExecutable("xdotool").isEmpty();
}
} // namespace

class TestGlobalKeys : public QObject {
    Q_OBJECT
private slots:
    void globalKeyRunsItsCommand_data();
    void globalKeyRunsItsCommand();
    void keyHeldByAnotherProgramIsNamed();
};

void TestGlobalKeys::globalKeyRunsItsCommand_data() {
    QTest::addColumn<QString>("childCase"); // open,before,focus
    QTest::addColumn<QString>("key");       // as xdotool names it
    QTest::addColumn<QString>("result");    // the child's last line

    // clang-format off
    QTest::newRow("Ctrl+Shift+F2 starts Einritt, another window focused")
        << "none,idle,other" << "ctrl+shift+F2" << "RAN Einritt global single=1 music=stopped open=1 other=0";
    QTest::newRow("Ctrl+Shift+F2 while the error box is open")
        << "errorbox,idle,other" << "ctrl+shift+F2" << "RAN Einritt global single=1 music=stopped open=1 other=0";
    QTest::newRow("Ctrl+Shift+F2 while the notice of a passed-over song is shown")
        << "notice,idle,other" << "ctrl+shift+F2" << "RAN Einritt global single=1 music=background open=1 other=0";
    QTest::newRow("Ctrl+Shift+F2 while a file dialog is open")
        << "filedialog,idle,other" << "ctrl+shift+F2" << "RAN Einritt global single=1 music=stopped open=1 other=0";
    QTest::newRow("Ctrl+Shift+F2 while our window has the focus")
        << "none,idle,ours" << "ctrl+shift+F2" << "RAN Einritt global single=1 music=stopped open=1 other=0";
    QTest::newRow("Ctrl+Shift+F9 starts the background list")
        << "none,idle,other" << "ctrl+shift+F9" << "RAN Hintergrund global single=-1 music=background open=1 other=0";
    QTest::newRow("Ctrl+Shift+F8 stops both players")
        << "none,both,other" << "ctrl+shift+F8" << "RAN AllesStopp global single=-1 music=stopped open=1 other=0";
    QTest::newRow("Ctrl+Shift+F5 stops the single title while the error box is open")
        << "errorbox,both,other" << "ctrl+shift+F5" << "RAN EinzeltitelStopp global single=-1 music=background open=1 other=0";
    QTest::newRow("Ctrl+Shift+F11 stops the music while the notice is shown")
        << "notice,idle,other" << "ctrl+shift+F11" << "RAN MusikStopp global single=-1 music=stopped open=1 other=0";
    QTest::newRow("F2 alone stays with the program that has the focus")
        << "none,idle,other" << "F2" << "NOTHING single=-1 music=stopped open=1 other=1";
    QTest::newRow("Escape alone stays with the program that has the focus")
        << "none,both,other" << "Escape" << "NOTHING single=1 music=background open=1 other=1";
    // Written into the settings file by hand; the dialog refuses such keys.
    QTest::newRow("GlobalTasteEinritt=F2 is not taken from the program that has the focus")
        << "none,idle,other,GlobalTasteEinritt=F2" << "F2" << "NOTHING single=-1 music=stopped open=1 other=1";
    QTest::newRow("GlobalTasteEinritt=s is not taken from the program that has the focus")
        << "none,idle,other,GlobalTasteEinritt=s" << "s" << "NOTHING single=-1 music=stopped open=1 other=1";
    QTest::newRow("GlobalTasteEinritt=Alt+s is taken")
        << "none,idle,other,GlobalTasteEinritt=Alt+s" << "alt+s" << "RAN Einritt global single=1 music=stopped open=1 other=0";
    // clang-format on
}

void TestGlobalKeys::globalKeyRunsItsCommand() {
    QFETCH(QString, childCase);
    QFETCH(QString, key);
    QFETCH(QString, result);
    if (!toolsThere()) QSKIP("Xvfb or xdotool is not installed");

    ChildOnXvfb x;
    QVERIFY(x.start(childCase));
    QCOMPARE(x.nextLine(), QString("READY focus=ok"));
    QCOMPARE(x.xdotool(key), 0);
    QCOMPARE(x.nextLine(), result);
    QVERIFY(x.child.waitForFinished(30000));
    QCOMPARE(x.child.exitCode(), 0);
}

void TestGlobalKeys::keyHeldByAnotherProgramIsNamed() {
    if (!toolsThere()) QSKIP("Xvfb or xdotool is not installed");
    ChildOnXvfb x;
    QVERIFY(x.start("held"));
    // The other keys are ours all the same.
    QCOMPARE(x.nextLine(), QString("LISTENING"));
    QCOMPARE(x.nextLine(),
             QString::fromUtf8("lblGlobalTasteEinritt: Strg+Umschalt+F2 ist schon vergeben"));
    // While a button waits for a key, the grab lets even our own global keys through to it.
    QCOMPARE(x.nextLine(), QString("WAITING"));
    QCOMPARE(x.xdotool("ctrl+shift+F3"), 0);
    QCOMPARE(x.nextLine(), QString("Strg+Umschalt+F3 ran=0"));
    QVERIFY(x.child.waitForFinished(30000));
    QCOMPARE(x.child.exitCode(), 0);
}

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsSet(childVariable)) return runChild(argc, argv);
    Application app(argc, argv);
    TestGlobalKeys test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_globalkeys.moc"
