// Drops datagrams from senders that OSC does not take before they cost the program anything:
// on Linux a classic BPF filter on the socket, which accepts loopback and the listed senders
// alone, so that a flood from elsewhere never fills the socket's buffer in front of a
// surface's start. The inbox still judges every sender, where this cannot be had as well.
#pragma once

#include <QString>
#include <QtGlobal>

class AllowedSenders;

// True when the system filters `socket` (a UDP socket for IPv4, or for IPv6 with IPv4-mapped
// senders); otherwise `why` says why not.
bool filterSenders(qintptr socket, const AllowedSenders& allowed, QString* why);
