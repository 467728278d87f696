// The sockets, the queue between them and the inbox, and the options.
#include "osc/osccontrol.h"

#include "commands/commands.h"
#include "net/portnotice.h"
#include "osc/oscfeedback.h"
#include "osc/senderfilter.h"

#include <QTimer>
#include <QUdpSocket>
#include <QVariant>

#ifdef Q_OS_LINUX
#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/time.h>
#endif

namespace {
// How long the datagram just read from `socket` lay in the kernel's buffer (while the window
// was busy, say); 0 where the system does not tell.
qint64 waitedInKernelMs([[maybe_unused]] const QUdpSocket* socket) {
#ifdef Q_OS_LINUX
    timeval stamp{};
    if (::ioctl(int(socket->socketDescriptor()), SIOCGSTAMP, &stamp) != 0) return 0;
    timeval now{};
    ::gettimeofday(&now, nullptr);
    const qint64 ms =
        qint64(now.tv_sec - stamp.tv_sec) * 1000 + (now.tv_usec - stamp.tv_usec) / 1000;
    return std::max<qint64>(0, ms);
#else
    return 0;
#endif
}

// Past the system's usual cap where the program may (CAP_NET_ADMIN); told in the log where the
// buffer stays smaller than asked for.
void enlargeReceiveBuffer(QUdpSocket* socket) {
#ifdef Q_OS_LINUX
    const int fd = int(socket->socketDescriptor());
    const int wanted = OscControl::receiveBufferBytes;
    if (::setsockopt(fd, SOL_SOCKET, SO_RCVBUFFORCE, &wanted, sizeof wanted) == 0) return;
#endif
    socket->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption,
                            OscControl::receiveBufferBytes);
    // Linux reports twice what it grants: only a buffer well below the wish is told.
    const int granted =
        socket->socketOption(QAbstractSocket::ReceiveBufferSizeSocketOption).toInt();
    if (granted < OscControl::receiveBufferBytes)
        qCInfo(lcOsc).noquote() << QString::fromUtf8(
                                       "OSC: das System gibt nur %1 KB Empfangspuffer statt %2 KB "
                                       "(net.core.rmem_max)")
                                       .arg(granted / 1024)
                                       .arg(OscControl::receiveBufferBytes / 1024);
}

// The kernel stamps datagrams for a socket once it has been asked for a stamp.
void startArrivalStamps([[maybe_unused]] const QUdpSocket* socket) {
#ifdef Q_OS_LINUX
    waitedInKernelMs(socket);
#endif
}
} // namespace

OscControl::OscControl(Commands& commands, ShowView& view, QObject* parent)
    : QObject(parent), inbox({[&commands](Command c) { commands.run(c, Trigger::Osc); },
                              [&commands](VolumeOf player, double fraction) {
                                  commands.setVolume(player, fraction, Trigger::Osc);
                              },
                              [this](const QHostAddress& address, quint16 port) {
                                  feedback->subscribe(address, port);
                              }}),
      feedback(new OscFeedback(
          view, commands,
          [this](const QByteArray& d, const QHostAddress& to, quint16 port) { send(d, to, port); },
          this)) {
    setObjectName("osc");
    clock.start();
}

OscControl::~OscControl() {
    close();
}

int OscControl::subscriberCount() const {
    return feedback->count();
}

void OscControl::apply(const Options& options) {
    const Listening wanted{options.osc, options.oscPort, options.oscNetwork, options.oscAllowed};
    // The same settings again retry a port that could not be opened before.
    if (wanted == applied && isListening() == wanted.on) return;
    applied = wanted;
    close();
    if (wanted.on) listen(wanted);
}

void OscControl::listen(const Listening& wanted) {
    QStringList invalid;
    const AllowedSenders allowed = AllowedSenders::parse(wanted.allowed, &invalid);
    for (const QString& entry : invalid)
        qCWarning(lcOsc).noquote()
            << QString::fromUtf8("OSCErlaubt: „%1“ ist keine Adresse und wird übergangen")
                   .arg(entry);
    if (wanted.network && allowed.isEmpty())
        qCWarning(lcOsc).noquote() << QString::fromUtf8(
            "OSC aus dem Netz: OSCErlaubt nennt keinen Absender, es wird nur von diesem Rechner "
            "angenommen");
    inbox.setSenders(wanted.network, allowed);

    const std::vector<QHostAddress> addresses =
        wanted.network ? std::vector<QHostAddress>{QHostAddress(QHostAddress::Any)}
                       : std::vector<QHostAddress>{QHostAddress(QHostAddress::LocalHost),
                                                   QHostAddress(QHostAddress::LocalHostIPv6)};
    QString failure;
    for (const QHostAddress& address : addresses) {
        auto* socket = new QUdpSocket(this);
        if (!socket->bind(address, quint16(wanted.port), QAbstractSocket::DontShareAddress)) {
            const bool noIPv6Here = address == QHostAddress::LocalHostIPv6 &&
                                    socket->error() != QAbstractSocket::AddressInUseError;
            if (noIPv6Here)
                qCInfo(lcOsc).noquote()
                    << "OSC: ::1 ist hier nicht nutzbar:" << socket->errorString();
            else
                failure = socket->errorString();
            delete socket;
            if (noIPv6Here) continue;
            break;
        }
        enlargeReceiveBuffer(socket);
        if (wanted.network) {
            QString why;
            if (filterSenders(socket->socketDescriptor(), allowed, &why))
                qCInfo(lcOsc).noquote() << QString::fromUtf8(
                    "OSC: andere Absender als dieser Rechner und OSCErlaubt verwirft das System");
            else
                qCWarning(lcOsc).noquote()
                    << QString::fromUtf8("OSC: das System verwirft nicht erlaubte Absender "
                                         "nicht (%1); das Programm verwirft sie selbst")
                           .arg(why);
        }
        startArrivalStamps(socket);
        connect(socket, &QUdpSocket::readyRead, this, [this, socket] { read(socket); });
        sockets.push_back(socket);
    }
    if (!failure.isEmpty()) {
        close();
        tellPortNotOpened(lcOsc, "OSC", wanted.port, failure,
                          QString::fromUtf8("OSC-Befehle werden nicht angenommen."), this);
        return;
    }
    qCInfo(lcOsc).noquote() << "OSC empfängt auf Port" << wanted.port
                            << (wanted.network ? "im Netz" : "nur von diesem Rechner");
}

void OscControl::close() {
    for (QUdpSocket* socket : sockets)
        delete socket;
    sockets.clear();
    queue.clear();
    feedback->clear();
}

void OscControl::read(QUdpSocket* socket) {
    // One byte more than allowed tells an oversized datagram from one that just fits.
    char buffer[oscMaxBytes + 1];
    for (int i = 0; i < maxReadsPerTurn && socket->hasPendingDatagrams(); ++i) {
        QHostAddress sender;
        quint16 port = 0;
        const qint64 size = socket->readDatagram(buffer, sizeof buffer, &sender, &port);
        if (size < 0) {
            inbox.drop(socket->errorString(), sender, port);
            break;
        }
        if (queue.size() >= size_t(maxQueued)) {
            inbox.drop(QString::fromUtf8("zu viele Nachrichten auf einmal"), sender, port);
            continue;
        }
        queue.push_back(
            {QByteArray(buffer, size), sender, port, clock.elapsed() - waitedInKernelMs(socket)});
    }
    scheduleWork();
}

void OscControl::scheduleWork() {
    if (workScheduled || queue.empty()) return;
    workScheduled = true;
    QTimer::singleShot(0, this, &OscControl::work);
}

void OscControl::work() {
    workScheduled = false;
    QElapsedTimer turn;
    turn.start();
    while (!queue.empty() && turn.nsecsElapsed() < turnBudgetNs) {
        const Arrival a = std::move(queue.front());
        queue.pop_front();
        inbox.take(a.datagram, a.sender, a.port, clock.elapsed() - a.arrivedMs);
    }
    scheduleWork();
}

void OscControl::send(const QByteArray& datagram, const QHostAddress& to, quint16 port) {
    // On loopback the socket of the subscriber's protocol; in the network the one socket.
    QUdpSocket* from = sockets.empty() ? nullptr : sockets.front();
    for (QUdpSocket* socket : sockets)
        if (socket->localAddress().protocol() == to.protocol()) from = socket;
    if (!from) return;
    if (from->writeDatagram(datagram, to, port) < 0)
        sendLog.tell(QString::fromUtf8("OSC-Rückmeldung an %1 nicht gesendet: %2")
                         .arg(senderText(to, port), from->errorString()));
}
