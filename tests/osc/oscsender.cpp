// A sender for the OSC suites that runs where the suite cannot: inside a network namespace of
// the suite's own (`ip netns exec`), from one of the addresses there. It sends datagrams (given
// in hex, several separated by commas and sent in turn) `count` times with `gap` ms between,
// or, with a count of 0, until it is told to stop: `gap` ms apart, or with a gap of 0 as fast
// as the system takes them; then prints how many it sent and in how long.
//
//   oscsender <from> <to> <port> <hex>[,<hex>...] <count> <gap ms>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {
std::atomic<bool> stop{false};

bool address(const char* text, int port, sockaddr_storage& out, socklen_t& size) {
    std::memset(&out, 0, sizeof out);
    auto* v4 = reinterpret_cast<sockaddr_in*>(&out);
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&out);
    if (::inet_pton(AF_INET, text, &v4->sin_addr) == 1) {
        v4->sin_family = AF_INET;
        v4->sin_port = htons(uint16_t(port));
        size = sizeof *v4;
        return true;
    }
    if (::inet_pton(AF_INET6, text, &v6->sin6_addr) == 1) {
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(uint16_t(port));
        size = sizeof *v6;
        return true;
    }
    return false;
}

std::vector<std::vector<char>> fromHex(const std::string& hex) {
    std::vector<std::vector<char>> datagrams(1);
    for (size_t i = 0; i + 1 < hex.size(); i += 2) {
        if (hex[i] == ',') {
            datagrams.emplace_back();
            --i;
            continue;
        }
        datagrams.back().push_back(char(std::stoi(hex.substr(i, 2), nullptr, 16)));
    }
    return datagrams;
}
} // namespace

int main(int argc, char** argv) {
    if (argc != 7) {
        std::fprintf(stderr, "usage: %s <from> <to> <port> <hex> <count> <gap ms>\n", argv[0]);
        return 2;
    }
    sockaddr_storage from{}, to{};
    socklen_t fromSize = 0, toSize = 0;
    if (!address(argv[1], 0, from, fromSize) || !address(argv[2], std::atoi(argv[3]), to, toSize)) {
        std::fprintf(stderr, "not an address: %s or %s\n", argv[1], argv[2]);
        return 2;
    }
    const std::vector<std::vector<char>> datagrams = fromHex(argv[4]);
    const long count = std::atol(argv[5]);
    const int gapMs = std::atoi(argv[6]);

    const int fd = ::socket(from.ss_family, SOCK_DGRAM, 0);
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&from), fromSize) != 0) {
        std::perror("socket or bind");
        return 1;
    }
    std::signal(SIGTERM, [](int) { stop = true; });
    std::signal(SIGINT, [](int) { stop = true; });

    long sent = 0;
    const auto began = std::chrono::steady_clock::now();
    if (count > 0 || gapMs > 0) {
        for (long i = 0; (count == 0 || i < count) && !stop; ++i) {
            if (i > 0) std::this_thread::sleep_for(std::chrono::milliseconds(gapMs));
            const std::vector<char>& d = datagrams[size_t(i) % datagrams.size()];
            if (::sendto(fd, d.data(), d.size(), 0, reinterpret_cast<sockaddr*>(&to), toSize) ==
                ssize_t(d.size()))
                ++sent;
        }
    } else {
        // Many datagrams per call: the system's cost per datagram, not ours, sets the rate.
        constexpr int batch = 256;
        std::vector<iovec> parts(batch);
        std::vector<mmsghdr> messages(batch);
        for (int i = 0; i < batch; ++i) {
            const std::vector<char>& d = datagrams[size_t(i) % datagrams.size()];
            parts[i] = {const_cast<char*>(d.data()), d.size()};
            mmsghdr& m = messages[i];
            m.msg_hdr = {};
            m.msg_hdr.msg_name = &to;
            m.msg_hdr.msg_namelen = toSize;
            m.msg_hdr.msg_iov = &parts[i];
            m.msg_hdr.msg_iovlen = 1;
        }
        while (!stop) {
            const int n = ::sendmmsg(fd, messages.data(), batch, 0);
            if (n > 0) sent += n;
        }
    }
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now() - began)
                        .count();
    std::printf("%ld %lld\n", sent, static_cast<long long>(ms));
    ::close(fd);
    return 0;
}
