// The signal handler only writes the signal's number into a pipe; the GUI thread reads it there
// through a socket notifier and closes the window, since no Qt call is safe in a handler.
#include "platform/signals.h"

#include "platform/errortext.h"
#include "platform/log.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {
int pipeEnds[2] = {-1, -1};

void onSignal(int number) {
    const int saved = errno;
    const char byte = char(number);
    (void)!::write(pipeEnds[1], &byte, 1); // a full pipe already holds a wake-up
    errno = saved;
}

// Closes every modal dialog and box first, innermost first: their loops must end before the
// window's close can end the program's.
void closeModals() {
    while (QWidget* modal = QApplication::activeModalWidget()) {
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
        if (QApplication::activeModalWidget() == modal) break; // refused to close
    }
}
} // namespace

void catchTerminationSignals() {
    if (pipeEnds[0] >= 0) return;
    if (::pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0) {
        qCWarning(lcDesk).noquote()
            << "Keine Pipe für Signale, SIGTERM und Strg+C beenden das Programm sofort:"
            << errorText(errno);
        return;
    }
    struct sigaction action {};
    action.sa_handler = &onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    for (int number : {SIGTERM, SIGINT})
        ::sigaction(number, &action, nullptr);
}

void closeWindowOnSignals(QWidget* window) {
    catchTerminationSignals();
    if (pipeEnds[0] < 0) return;
    auto* notifier = new QSocketNotifier(pipeEnds[0], QSocketNotifier::Read, window);
    QPointer<QWidget> target = window;
    QObject::connect(notifier, &QSocketNotifier::activated, window, [target] {
        char bytes[16];
        while (::read(pipeEnds[0], bytes, sizeof bytes) > 0) {
        }
        closeModals();
        // A box the close itself raises (settings that cannot be saved) is closed as well:
        // nobody may be there to answer it.
        auto* closer = new QTimer(qApp);
        QObject::connect(closer, &QTimer::timeout, closer, &closeModals);
        closer->start(50);
        // After the modal loops have returned to the main loop.
        QTimer::singleShot(0, target, [target] {
            if (target && target->close()) QCoreApplication::quit();
        });
    });
}
