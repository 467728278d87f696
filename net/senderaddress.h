// A sender's address as the operator typed it and reads it in the log, whichever socket it
// reached.
#pragma once

#include <QHostAddress>
#include <QString>

// `address` without its IPv4-mapped IPv6 form (::ffff:a.b.c.d), so that it compares and logs
// as it was typed.
QHostAddress plainAddress(const QHostAddress& address);
// "127.0.0.1:9000", "[::1]:9000"
QString senderText(const QHostAddress& address, quint16 port);
