// The keys that pair a phone with the remote, one per role, and the addresses a phone opens.
#pragma once

#include <QString>

struct Options;

// At least 128 bits: base64url of 22 characters or more.
inline constexpr int minKeyLength = 22;

// 192 random bits from the system's generator, base64url without padding (32 characters).
QString makeRemoteKey();
// A key from the settings file is used as it stands when it is long enough and base64url.
bool isUsableKey(const QString& key);
// Makes a key for each role that has none; true when it made one.
bool ensureRemoteKeys(Options& options);

// A fresh challenge for a page: 128 random bits, base64url.
QByteArray makeRemoteChallenge();
// What a page that knows `key` answers to `challenge`: HMAC-SHA256, lower-case hex.
QByteArray remoteProof(const QString& key, const QByteArray& challenge);

// The address of this computer that a phone on the same network reaches: a private IPv4
// address of an interface that is up, else any other address that is not loopback, else
// 127.0.0.1.
QString networkAddress();
// "http://192.168.1.20:8765/#key": the key only in the fragment, which no browser sends.
QString pageAddress(const QString& host, int port, const QString& key);
