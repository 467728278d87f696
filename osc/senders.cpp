// Reading OSCErlaubt and matching a sender against it.
#include "osc/senders.h"

#include "net/senderaddress.h"

namespace {
// ::ffff:a.b.c.d/n as the IPv4 subnet it is, as a single address is taken.
std::pair<QHostAddress, int> plainSubnet(const std::pair<QHostAddress, int>& subnet) {
    bool mapped = false;
    const quint32 v4 = subnet.first.toIPv4Address(&mapped);
    if (mapped && subnet.first.protocol() == QAbstractSocket::IPv6Protocol && subnet.second >= 96)
        return {QHostAddress(v4), subnet.second - 96};
    return subnet;
}
} // namespace

AllowedSenders AllowedSenders::parse(const QString& text, QStringList* invalid) {
    AllowedSenders allowed;
    for (const QString& part : text.split(',', Qt::SkipEmptyParts)) {
        const QString entry = part.trimmed();
        if (entry.isEmpty()) continue;
        std::pair<QHostAddress, int> subnet;
        const QHostAddress single = plainAddress(QHostAddress(entry));
        if (!single.isNull())
            subnet = {single, single.protocol() == QAbstractSocket::IPv4Protocol ? 32 : 128};
        else if (entry.contains('/'))
            subnet = plainSubnet(QHostAddress::parseSubnet(entry));
        if (subnet.first.isNull()) {
            if (invalid) *invalid << entry;
            continue;
        }
        allowed.subnets.push_back(subnet);
    }
    return allowed;
}

bool AllowedSenders::allows(const QHostAddress& sender) const {
    const QHostAddress plain = plainAddress(sender);
    for (const auto& subnet : subnets)
        if (plain.isInSubnet(subnet)) return true;
    return false;
}
