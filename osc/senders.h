// The senders that OSC from the network accepts: the setting OSCErlaubt, addresses (or
// subnets such as 192.168.1.0/24) separated by commas.
#pragma once

#include <QHostAddress>
#include <QStringList>

#include <utility>
#include <vector>

class AllowedSenders {
public:
    AllowedSenders() = default;
    // Entries that are neither an address nor a subnet go to `invalid`, when given.
    static AllowedSenders parse(const QString& text, QStringList* invalid = nullptr);

    // An IPv4 sender that reached an IPv6 socket (::ffff:a.b.c.d) counts as a.b.c.d.
    bool allows(const QHostAddress& sender) const;
    bool isEmpty() const { return subnets.empty(); }
    // Each as address and prefix length; IPv4 ones never in their IPv4-mapped IPv6 form.
    const std::vector<std::pair<QHostAddress, int>>& list() const { return subnets; }

private:
    std::vector<std::pair<QHostAddress, int>> subnets;
};
