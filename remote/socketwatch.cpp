// /proc/self/fd, getpeername and TCP_INFO on Linux; elsewhere nothing is found.
#include "remote/socketwatch.h"

#if defined(__linux__)
#include <arpa/inet.h>
#include <dirent.h>
#include <linux/tcp.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <cstdlib>

namespace {
// The address and port of a socket's end as text and number; false when it is not IP.
bool endOf(const sockaddr_storage& address, char* text, int* port) {
    if (address.ss_family == AF_INET) {
        const auto& v4 = reinterpret_cast<const sockaddr_in&>(address);
        *port = ntohs(v4.sin_port);
        return inet_ntop(AF_INET, &v4.sin_addr, text, INET6_ADDRSTRLEN) != nullptr;
    }
    if (address.ss_family == AF_INET6) {
        const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address);
        *port = ntohs(v6.sin6_port);
        return inet_ntop(AF_INET6, &v6.sin6_addr, text, INET6_ADDRSTRLEN) != nullptr;
    }
    return false;
}

// The connection `fd` is at `localPort`; false when it is none.
bool peerOf(int fd, int localPort, PeerSocket* found) {
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISSOCK(info.st_mode)) return false;
    sockaddr_storage local{}, peer{};
    socklen_t localSize = sizeof local, peerSize = sizeof peer;
    char localText[INET6_ADDRSTRLEN] = {}, peerText[INET6_ADDRSTRLEN] = {};
    int localAt = 0, peerAt = 0;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localSize) != 0 ||
        getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerSize) != 0 ||
        !endOf(local, localText, &localAt) || !endOf(peer, peerText, &peerAt) ||
        localAt != localPort)
        return false;
    *found = {fd, QByteArray(peerText), peerAt};
    return true;
}
} // namespace

std::vector<PeerSocket> socketsOn(int localPort) {
    std::vector<PeerSocket> found;
    DIR* dir = opendir("/proc/self/fd");
    if (!dir) return found;
    while (const dirent* entry = readdir(dir)) {
        char* end = nullptr;
        const long fd = std::strtol(entry->d_name, &end, 10);
        PeerSocket socket;
        if (end != entry->d_name && *end == '\0' && fd != dirfd(dir) &&
            peerOf(int(fd), localPort, &socket))
            found.push_back(socket);
    }
    closedir(dir);
    return found;
}

int connectionSocket(int localPort, const char* peerAddress, int peerPort) {
    for (const PeerSocket& s : socketsOn(localPort))
        if (s.port == peerPort && s.address == peerAddress) return s.socket;
    return -1;
}

qint64 bytesReceived(int socket) {
    tcp_info info{};
    socklen_t size = sizeof info;
    if (getsockopt(socket, IPPROTO_TCP, TCP_INFO, &info, &size) != 0 ||
        size < offsetof(tcp_info, tcpi_bytes_received) + sizeof info.tcpi_bytes_received)
        return -1;
    return qint64(info.tcpi_bytes_received);
}

void cutOff(int socket) {
    ::shutdown(socket, SHUT_RDWR);
}

void cutOff(const PeerSocket& socket, int localPort) {
    PeerSocket now;
    if (peerOf(socket.socket, localPort, &now) && now.port == socket.port &&
        now.address == socket.address)
        cutOff(socket.socket);
}
#else
std::vector<PeerSocket> socketsOn(int) {
    return {};
}
int connectionSocket(int, const char*, int) {
    return -1;
}
qint64 bytesReceived(int) {
    return -1;
}
void cutOff(int) {}
void cutOff(const PeerSocket&, int) {}
#endif
