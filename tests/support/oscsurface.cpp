// The surface's messages, made and read with liblo.
#include "support/oscsurface.h"

#include <lo/lo.h>

#include <cstdlib>

namespace {
lo_message made(const QVariantList& arguments) {
    lo_message m = lo_message_new();
    for (const QVariant& a : arguments) {
        switch (a.metaType().id()) {
        case QMetaType::Int:
            lo_message_add_int32(m, a.toInt());
            break;
        case QMetaType::Float:
            lo_message_add_float(m, a.toFloat());
            break;
        case QMetaType::Double:
            lo_message_add_double(m, a.toDouble());
            break;
        case QMetaType::Bool:
            a.toBool() ? lo_message_add_true(m) : lo_message_add_false(m);
            break;
        default:
            lo_message_add_string(m, a.toString().toUtf8().constData());
        }
    }
    return m;
}

QByteArray taken(void* bytes, size_t size) {
    QByteArray out(static_cast<const char*>(bytes), qsizetype(size));
    std::free(bytes);
    return out;
}
} // namespace

QByteArray oscMessage(const QByteArray& path, const QVariantList& arguments) {
    lo_message m = made(arguments);
    size_t size = 0;
    void* bytes = lo_message_serialise(m, path.constData(), nullptr, &size);
    QByteArray out = taken(bytes, size);
    lo_message_free(m);
    return out;
}

QByteArray oscBundle(const QByteArray& path, const QVariantList& arguments) {
    lo_bundle b = lo_bundle_new(LO_TT_IMMEDIATE);
    lo_message m = made(arguments);
    lo_bundle_add_message(b, path.constData(), m);
    size_t size = 0;
    void* bytes = lo_bundle_serialise(b, nullptr, &size);
    QByteArray out = taken(bytes, size);
    lo_bundle_free_recursive(b);
    return out;
}

quint16 freeUdpPort() {
    for (;;) {
        QUdpSocket v4, v6;
        if (!v4.bind(QHostAddress::LocalHost, 0)) qFatal("no UDP port on 127.0.0.1");
        if (v6.bind(QHostAddress::LocalHostIPv6, v4.localPort()) ||
            v6.error() != QAbstractSocket::AddressInUseError)
            return v4.localPort();
    }
}

OscSurface::OscSurface(const QHostAddress& from)
    : target(from.protocol() == QAbstractSocket::IPv6Protocol
                 ? QHostAddress(QHostAddress::LocalHostIPv6)
                 : QHostAddress(QHostAddress::LocalHost)) {
    if (!socket.bind(from, 0)) qFatal("cannot bind %s", qPrintable(from.toString()));
    connect(&socket, &QUdpSocket::readyRead, this, &OscSurface::read);
    clock.start();
}

void OscSurface::send(quint16 to, const QByteArray& datagram) {
    if (socket.writeDatagram(datagram, target, to) != datagram.size())
        qWarning("the surface could not send: %s", qPrintable(socket.errorString()));
}

void OscSurface::read() {
    while (socket.hasPendingDatagrams()) {
        QByteArray d(int(socket.pendingDatagramSize()), Qt::Uninitialized);
        socket.readDatagram(d.data(), d.size());
        receivedBytes += d.size();
        int result = 0;
        lo_message m = lo_message_deserialise(d.data(), size_t(d.size()), &result);
        if (!m) {
            qWarning("the program sent no OSC message: %d", result);
            continue;
        }
        const QByteArray path(d.constData());
        const QByteArray types(lo_message_get_types(m));
        QStringList values;
        lo_arg** argv = lo_message_get_argv(m);
        for (int i = 0; i < types.size(); ++i) {
            switch (types[i]) {
            case LO_INT32:
                values << QString("i %1").arg(argv[i]->i);
                break;
            case LO_FLOAT:
                values << QString("f %1").arg(double(argv[i]->f));
                break;
            case LO_STRING:
                values << "s " + QString::fromUtf8(&argv[i]->s);
                break;
            default:
                values << QString(QChar(types[i]));
            }
        }
        lo_message_free(m);
        last[path] = values.join(' ');
        const QByteArray key = path + ' ' + last[path].toUtf8();
        if (!firstAt.contains(key)) firstAt[key] = clock.elapsed();
        ++received;
    }
}
