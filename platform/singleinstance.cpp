// The lock file "hufklang.lock" and the local socket through which a later start reaches the
// running copy.
#include "platform/singleinstance.h"

#include "platform/errortext.h"
#include "platform/log.h"
#include "platform/pathbytes.h"
#include "platform/signals.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMessageBox>
#include <QSysInfo>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
const QString lockName = QStringLiteral("hufklang.lock");
const QByteArray request = "zeigen\n";
const QByteArray answer = "gezeigt\n";
// A first copy still starting (its lists loading) answers once its window is up.
constexpr int answerWithinMs = 10000;

// Qt names a refused socket in English; the log reads the system's causes in German.
QString listenCause(const QLocalServer& server) {
    switch (server.serverError()) {
    case QAbstractSocket::SocketAccessError:
        return errorText(EACCES);
    case QAbstractSocket::AddressInUseError:
        return errorText(EADDRINUSE);
    case QAbstractSocket::HostNotFoundError:
        return QString::fromUtf8("der Name ist hier nicht möglich");
    default:
        return server.errorString();
    }
}
} // namespace

SingleInstance::SingleInstance(const QString& folder, QObject* parent)
    : QObject(parent), folder(folder), lockPath(pathBytes(folder + lockName)) {
    lock(folder + lockName);
    if (lockFd >= 0)
        listen();
    else if (first) // a folder that takes no file: a second start here is not noticed
        qCWarning(lcFiles).noquote() << "Keine Sperrdatei in" << folder << "anlegbar";
}

SingleInstance::~SingleInstance() {
    if (lockFd < 0) return;
    // Removed while still held: a start that opened it meanwhile finds its lock gone and
    // opens the path anew.
    ::unlink(lockPath.constData());
    ::close(lockFd);
}

void SingleInstance::lock(const QString& path) {
    const auto refuse = [&] {
        first = false;
        refused = QString::fromUtf8("Die Sperrdatei %1 ist keine gewöhnliche Datei (ein Ordner, "
                                    "ein Gerät, eine Pipe oder ein Verweis); bitte entfernen")
                      .arg(readablePath(path));
    };
    // The kernel's lock on a file that is unlinked before it is taken guards nothing: the
    // start that finds its file gone tries again.
    for (int attempt = 0; attempt < 10; ++attempt) {
        struct stat st;
        // Looked at first: opening a device node may already do something.
        if (::lstat(lockPath.constData(), &st) == 0 && !S_ISREG(st.st_mode)) return refuse();
        const int fd = ::open(lockPath.constData(),
                              O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == ELOOP || errno == EISDIR || errno == ENXIO) return refuse();
            return; // the folder takes no file
        }
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            ::close(fd);
            return refuse();
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            ::close(fd);
            if (error == EWOULDBLOCK || error == EINTR) {
                first = false; // held by a running copy
                return;
            }
            qCWarning(lcFiles).noquote()
                << "Die Sperrdatei in" << folder << "lässt sich nicht sperren:" << errorText(error);
            return;
        }
        struct stat now;
        if (::stat(lockPath.constData(), &now) != 0 || now.st_ino != st.st_ino ||
            now.st_dev != st.st_dev) {
            ::close(fd);
            continue;
        }
        if (st.st_size > 0)
            qCWarning(lcFiles).noquote() << "Sperrdatei in" << folder << "übernommen";
        // Who holds it, for the operator who looks: process, program, computer.
        const QByteArray holder = QByteArray::number(QCoreApplication::applicationPid()) + '\n' +
                                  QCoreApplication::applicationName().toUtf8() + '\n' +
                                  QSysInfo::machineHostName().toUtf8() + '\n';
        if (::ftruncate(fd, 0) != 0 ||
            ::pwrite(fd, holder.constData(), size_t(holder.size()), 0) != holder.size())
            qCWarning(lcFiles).noquote() << "Die Sperrdatei in" << folder
                                         << "nennt den laufenden Start nicht:" << errorText(errno);
        lockFd = fd;
        return;
    }
}

int SingleInstance::tellRefusal() const {
    qCWarning(lcFiles).noquote() << refused << "- dieser Start endet";
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Hufklang"),
                    QString::fromUtf8("Hufklang kann nicht starten: %1.").arg(refused),
                    QMessageBox::Ok);
    closeWindowOnSignals(&box); // nobody may be there to answer it
    box.exec();
    return 1;
}

QString SingleInstance::serverName(const QString& folder) {
    const QByteArray hash = QCryptographicHash::hash(folder.toUtf8(), QCryptographicHash::Sha256);
    return QStringLiteral("hufklang-") + QString::fromLatin1(hash.toHex().left(24));
}

void SingleInstance::listen() {
    server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    const QString name = serverName(folder);
    if (!server->listen(name)) {
        // Left behind by a copy that did not end cleanly: the lock is ours, so the name is.
        QLocalServer::removeServer(name);
        if (!server->listen(name))
            qCWarning(lcFiles).noquote() << "Ein zweiter Start kann das Fenster nicht nach vorn "
                                            "holen:"
                                         << listenCause(*server);
    }
    connect(server, &QLocalServer::newConnection, this, &SingleInstance::serve);
}

void SingleInstance::serve() {
    while (QLocalSocket* socket = server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        // One that never asks is not kept.
        QTimer::singleShot(answerWithinMs, socket, &QLocalSocket::abort);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (!socket->canReadLine()) {
                if (socket->bytesAvailable() > request.size()) socket->abort();
                return;
            }
            if (socket->readLine(request.size() + 1) != request) {
                socket->abort();
                return;
            }
            requested = true;
            showWindow();
            socket->write(answer);
            socket->disconnectFromServer();
        });
    }
}

void SingleInstance::showOnRequest(QWidget* shown) {
    window = shown;
    showWindow();
}

void SingleInstance::showWindow() {
    if (!requested || !window) return;
    requested = false;
    window->setWindowState((window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    window->show();
    window->raise();
    window->activateWindow();
    // A dialog or box that waits for the operator stays in front of the window.
    if (QWidget* modal = QApplication::activeModalWidget()) {
        modal->raise();
        modal->activateWindow();
    }
}

bool SingleInstance::askFirstToShow() {
    QElapsedTimer clock;
    clock.start();
    auto left = [&clock] { return int(std::max<qint64>(0, answerWithinMs - clock.elapsed())); };
    QLocalSocket socket;
    // The first copy listens a moment after it has taken the lock.
    for (;;) {
        socket.connectToServer(serverName(folder));
        if (socket.waitForConnected(std::min(500, left()))) break;
        if (left() == 0) return false;
        QThread::msleep(100);
    }
    socket.write(request);
    socket.flush();
    while (!socket.canReadLine() && left() > 0 && socket.state() == QLocalSocket::ConnectedState)
        socket.waitForReadyRead(left());
    return socket.readLine(answer.size() + 1) == answer;
}
