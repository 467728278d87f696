// The filter as a classic BPF program: it looks at the IP header in front of the datagram
// (the version, then the source address) and keeps the datagram only for a listed source.
#include "osc/senderfilter.h"

#include "osc/senders.h"

#ifdef Q_OS_LINUX
#include <cerrno>
#include <cstring>
#include <linux/filter.h>
#include <sys/socket.h>
#include <vector>

namespace {
using Program = std::vector<sock_filter>;
constexpr quint32 keep = 0xffffffff; // the whole datagram
constexpr quint32 dropIt = 0;

sock_filter op(quint16 code, quint32 k, quint8 jt = 0, quint8 jf = 0) {
    return {code, jt, jf, k};
}

quint32 maskOf(int bits) {
    return bits <= 0 ? 0 : bits >= 32 ? 0xffffffff : ~quint32(0) << (32 - bits);
}

// Keeps the datagram when the word at `offset` of the IP header, masked, is `value`, for each
// word of a subnet; otherwise goes on after the block.
void addSubnet(Program& p, int firstWord, const quint32* words, int prefix) {
    Program block;
    const int wordCount = (prefix + 31) / 32;
    for (int i = 0; i < wordCount; ++i) {
        const quint32 mask = maskOf(prefix - 32 * i);
        block.push_back(op(BPF_LD | BPF_W | BPF_ABS, quint32(SKF_NET_OFF + firstWord + 4 * i)));
        if (mask != 0xffffffff) block.push_back(op(BPF_ALU | BPF_AND | BPF_K, mask));
        // The jump past the block is set below, once its length is known.
        block.push_back(op(BPF_JMP | BPF_JEQ | BPF_K, words[i] & mask));
    }
    block.push_back(op(BPF_RET | BPF_K, keep));
    for (size_t i = 0; i < block.size(); ++i)
        if (block[i].code == (BPF_JMP | BPF_JEQ | BPF_K))
            block[i].jf = quint8(block.size() - 1 - i);
    p.insert(p.end(), block.begin(), block.end());
}

Program programFor(const AllowedSenders& allowed) {
    std::vector<std::pair<QHostAddress, int>> v4{{QHostAddress("127.0.0.0"), 8}};
    std::vector<std::pair<QHostAddress, int>> v6{{QHostAddress::LocalHostIPv6, 128}};
    for (const auto& subnet : allowed.list())
        (subnet.first.protocol() == QAbstractSocket::IPv4Protocol ? v4 : v6).push_back(subnet);
    Program v4Part, v6Part;
    for (const auto& [address, prefix] : v4) {
        const quint32 word = address.toIPv4Address();
        addSubnet(v4Part, 12, &word, prefix); // the IPv4 source address
    }
    v4Part.push_back(op(BPF_RET | BPF_K, dropIt));
    for (const auto& [address, prefix] : v6) {
        const Q_IPV6ADDR bytes = address.toIPv6Address();
        quint32 words[4];
        for (int i = 0; i < 4; ++i)
            words[i] = quint32(bytes[4 * i]) << 24 | quint32(bytes[4 * i + 1]) << 16 |
                       quint32(bytes[4 * i + 2]) << 8 | quint32(bytes[4 * i + 3]);
        addSubnet(v6Part, 8, words, prefix); // the IPv6 source address
    }
    v6Part.push_back(op(BPF_RET | BPF_K, dropIt));

    // The version in the header's first four bits; IPv4 and IPv6 reach a dual-stack socket.
    Program p{op(BPF_LD | BPF_B | BPF_ABS, quint32(SKF_NET_OFF)), op(BPF_ALU | BPF_RSH | BPF_K, 4),
              op(BPF_JMP | BPF_JEQ | BPF_K, 4, 1, 0), op(BPF_JMP | BPF_JA, quint32(v4Part.size()))};
    p.insert(p.end(), v4Part.begin(), v4Part.end());
    p.insert(p.end(), v6Part.begin(), v6Part.end());
    return p;
}
} // namespace

bool filterSenders(qintptr socket, const AllowedSenders& allowed, QString* why) {
    Program program = programFor(allowed);
    if (program.size() > BPF_MAXINSNS) {
        *why = QString::fromUtf8("zu viele Einträge in OSCErlaubt");
        return false;
    }
    const sock_fprog prog{quint16(program.size()), program.data()};
    if (::setsockopt(int(socket), SOL_SOCKET, SO_ATTACH_FILTER, &prog, sizeof prog) != 0) {
        *why = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    return true;
}
#else
bool filterSenders(qintptr, const AllowedSenders&, QString* why) {
    *why = QString::fromUtf8("auf diesem System nicht vorhanden");
    return false;
}
#endif
