// Plain TCP sockets to a server of the program on this computer, from any loopback address:
// each address stands for a phone or an attacker of its own.
#pragma once

#include <QByteArray>

// A connected socket from `from` (an address in 127.0.0.0/8) to 127.0.0.1:`port`, with a
// receive buffer of `receiveBuffer` bytes where given; -1 when it cannot connect.
int loopbackSocket(quint16 port, const char* from = "127.0.0.1", int receiveBuffer = 0);

// The handshake a page's browser sends to open the remote's WebSocket on `port`.
QByteArray webSocketUpgrade(quint16 port);
