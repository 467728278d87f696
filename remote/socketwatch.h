// The system's socket under a connection civetweb holds, and what the kernel knows of it.
// civetweb's C interface gives neither; without them a connection that sends one frame
// without end (civetweb keeps all of it) or ignores its close could not be stopped.
#pragma once

#include <QByteArray>

#include <vector>

// A connected socket of this process: its number and the address and port of its peer.
struct PeerSocket {
    int socket = -1;
    QByteArray address;
    int port = 0;
};

// Every socket of this process connected at `localPort`; none where the system cannot tell.
std::vector<PeerSocket> socketsOn(int localPort);
// The socket of this process connected from `peerAddress`:`peerPort` to `localPort`; -1 where
// there is none or the system cannot tell.
int connectionSocket(int localPort, const char* peerAddress, int peerPort);
// Bytes the kernel received on `socket` so far; -1 where it cannot tell.
qint64 bytesReceived(int socket);
// Shuts `socket` down both ways: the thread that reads it sees its end at once.
void cutOff(int socket);
// The same for a socket found by socketsOn(), only while its number still means that
// connection (another thread may have closed it, and the number may name another file now).
void cutOff(const PeerSocket& socket, int localPort);
