// The lock file "hufklang.lock" and the local socket through which a later start reaches the
// running copy.
#include "platform/singleinstance.h"

#include "platform/errortext.h"
#include "platform/log.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSysInfo>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cerrno>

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
    : QObject(parent), folder(folder), lock(folder + lockName) {
    // Held all evening: never stale by age, only when its process is gone.
    lock.setStaleLockTime(0);
    if (!lock.tryLock(0) && lock.error() == QLockFile::LockFailedError) {
        if (!leftBehind()) {
            first = false;
            return;
        }
        qCWarning(lcFiles).noquote() << "Sperrdatei in" << folder << "übernommen";
        lock.removeStaleLockFile();
        lock.tryLock(0);
    }
    if (lock.isLocked())
        listen();
    else // a folder that takes no file: a second start here is not noticed
        qCWarning(lcFiles).noquote() << "Keine Sperrdatei in" << folder << "anlegbar";
}

bool SingleInstance::leftBehind() const {
    qint64 pid = 0;
    QString host, app;
    // Unreadable for longer than a start takes to write it: its copy was cut off meanwhile.
    if (!lock.getLockInfo(&pid, &host, &app))
        return QFileInfo(folder + lockName).lastModified().secsTo(QDateTime::currentDateTime()) >
               10;
    // A process on another computer cannot be asked whether it still runs; most likely the
    // stick came from there after the program was cut off. (One on this computer that is
    // gone, Qt's lock has found itself.)
    return host != QSysInfo::machineHostName();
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
