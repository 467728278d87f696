// Making keys and finding the address for the pairing code.
#include "remote/remotekeys.h"

#include "vocabulary/options.h"

#include <QHostAddress>
#include <QMessageAuthenticationCode>
#include <QNetworkInterface>
#include <QRandomGenerator>

#include <array>

QString makeRemoteKey() {
    std::array<quint32, 6> words;
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    const QByteArray bytes(reinterpret_cast<const char*>(words.data()), sizeof words);
    return QString::fromLatin1(
        bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QByteArray makeRemoteChallenge() {
    std::array<quint32, 4> words;
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    return QByteArray(reinterpret_cast<const char*>(words.data()), sizeof words)
        .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

QByteArray remoteProof(const QString& key, const QByteArray& challenge) {
    return QMessageAuthenticationCode::hash(challenge, key.toLatin1(), QCryptographicHash::Sha256)
        .toHex();
}

bool isUsableKey(const QString& key) {
    if (key.size() < minKeyLength) return false;
    for (const QChar c : key)
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != '-' && c != '_') return false;
    return true;
}

bool ensureRemoteKeys(Options& options) {
    bool made = false;
    for (QString* key : {&options.remoteKeyControl, &options.remoteKeyView}) {
        if (isUsableKey(*key)) continue;
        *key = makeRemoteKey();
        made = true;
    }
    return made;
}

namespace {
bool isPrivate(const QHostAddress& a) {
    return a.isInSubnet(QHostAddress("10.0.0.0"), 8) ||
           a.isInSubnet(QHostAddress("172.16.0.0"), 12) ||
           a.isInSubnet(QHostAddress("192.168.0.0"), 16);
}
} // namespace

QString networkAddress() {
    QString other;
    for (const QNetworkInterface& iface : QNetworkInterface::allInterfaces()) {
        const auto flags = iface.flags();
        if (!(flags & QNetworkInterface::IsUp) || !(flags & QNetworkInterface::IsRunning) ||
            (flags & QNetworkInterface::IsLoopBack))
            continue;
        for (const QNetworkAddressEntry& entry : iface.addressEntries()) {
            const QHostAddress a = entry.ip();
            if (a.protocol() != QAbstractSocket::IPv4Protocol || a.isLoopback()) continue;
            if (isPrivate(a)) return a.toString();
            if (other.isEmpty() && !a.isLinkLocal()) other = a.toString();
        }
    }
    return other.isEmpty() ? QStringLiteral("127.0.0.1") : other;
}

QString pageAddress(const QString& host, int port, const QString& key) {
    const bool v6 = host.contains(':');
    return QStringLiteral("http://%1:%2/#%3").arg(v6 ? '[' + host + ']' : host).arg(port).arg(key);
}
