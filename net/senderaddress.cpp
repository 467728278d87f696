// The mapped form undone, and the address with its port as text.
#include "net/senderaddress.h"

QHostAddress plainAddress(const QHostAddress& address) {
    bool mapped = false;
    const quint32 v4 = address.toIPv4Address(&mapped);
    return mapped && address.protocol() == QAbstractSocket::IPv6Protocol ? QHostAddress(v4)
                                                                         : address;
}

QString senderText(const QHostAddress& address, quint16 port) {
    const QHostAddress plain = plainAddress(address);
    return plain.protocol() == QAbstractSocket::IPv6Protocol
               ? QString("[%1]:%2").arg(plain.toString()).arg(port)
               : QString("%1:%2").arg(plain.toString()).arg(port);
}
