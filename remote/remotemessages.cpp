// Reading the page's messages and writing the program's.
#include "remote/remotemessages.h"

#include "commands/showview.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <algorithm>
#include <cmath>

namespace {
QString cut(const QString& text) {
    return text.size() > 40 ? text.left(40) + QString::fromUtf8("…") : text;
}

RemoteParse refuse(const QString& why) {
    return {std::nullopt, why};
}

// "stand": a whole number the program sent; -1 when missing or no whole number.
qint64 seenOf(const QJsonObject& o) {
    const QJsonValue v = o.value(QLatin1String("stand"));
    if (!v.isDouble()) return -1;
    const double d = v.toDouble();
    if (!std::isfinite(d) || d < 0 || d > 9e15 || d != std::floor(d)) return -1;
    return qint64(d);
}

QString nameOnly(const QString& path) {
    return path.mid(path.lastIndexOf('/') + 1);
}

// A list that shows paths shows its songs' file names on a phone; titles from the tags stay.
QString songText(const QString& shown) {
    return shown.startsWith('/') ? nameOnly(shown) : shown;
}
} // namespace

RemoteParse parseRemoteMessage(const QByteArray& message) {
    if (message.size() > remoteMaxBytes)
        return refuse(QString::fromUtf8("zu groß (mehr als %1 Bytes)").arg(remoteMaxBytes));
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(message, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return refuse(QString::fromUtf8("keine gültige Nachricht"));
    const QJsonObject o = doc.object();
    const QString type = o.value(QLatin1String("typ")).toString();
    RemoteRequest r;
    if (type == QLatin1String("hallo")) {
        r.kind = RemoteRequest::Kind::Hello;
        // 64 hex digits, or none: a key said in clear is no proof.
        const QString proof = o.value(QLatin1String("beweis")).toString();
        if (proof.size() == 64 && std::all_of(proof.begin(), proof.end(), [](QChar c) {
                return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
            }))
            r.proof = proof.toLatin1();
        return {r, {}};
    }
    r.seen = seenOf(o);
    if (r.seen < 0) return refuse(QString::fromUtf8("„%1“ ohne gültigen Stand").arg(cut(type)));
    if (type == QLatin1String("da")) {
        r.kind = RemoteRequest::Kind::Alive;
        return {r, {}};
    }
    if (type == QLatin1String("befehl")) {
        const QString name = o.value(QLatin1String("befehl")).toString();
        for (const CommandRow& row : commandRows)
            if (name == QLatin1String(row.name)) {
                r.kind = RemoteRequest::Kind::Command;
                r.command = row.command;
                return {r, {}};
            }
        return refuse(QString::fromUtf8("unbekannter Befehl „%1“").arg(cut(name)));
    }
    if (type == QLatin1String("lautstaerke")) {
        const QString player = o.value(QLatin1String("player")).toString();
        if (player == QLatin1String("einzeltitel"))
            r.player = VolumeOf::Singles;
        else if (player == QLatin1String("musik"))
            r.player = VolumeOf::Music;
        else
            return refuse(QString::fromUtf8("unbekannter Player „%1“").arg(cut(player)));
        const QJsonValue value = o.value(QLatin1String("wert"));
        const double fraction = value.toDouble(-1);
        if (!value.isDouble() || !(fraction >= 0 && fraction <= 1))
            return refuse(QString::fromUtf8("Lautstärke liegt nicht zwischen 0 und 1"));
        r.kind = RemoteRequest::Kind::Volume;
        r.fraction = fraction;
        return {r, {}};
    }
    return refuse(QString::fromUtf8("unbekannter Typ „%1“").arg(cut(type)));
}

QByteArray remoteStateMessage(const ShowState& state, qint64 number, RemoteRole role, int pages) {
    QJsonArray singles;
    for (const SlotState& slot : state.singles)
        singles.append(QJsonObject{{"titel", slot.caption},
                                   {"datei", nameOnly(slot.file)},
                                   {"klingt", slot.sounding},
                                   {"restMs", slot.sounding ? slot.remainingMs : 0}});
    const MusicState& m = state.music;
    const QJsonObject music{{"liste", m.list},
                            {"titel", m.list >= 0 ? songText(m.title) : QString()},
                            {"restMs", m.list >= 0 ? m.remainingMs : 0},
                            {"naechster", m.list >= 0 ? songText(m.next) : QString()},
                            {"vonVorn", m.list >= 0 && m.startsAgain}};
    const QJsonObject o{{"typ", "stand"},
                        {"nr", number},
                        {"rolle", role == RemoteRole::Control ? "bedienen" : "ansehen"},
                        {"einzeltitel", singles},
                        {"musik", music},
                        {"volumen", QJsonObject{{"einzeltitel", state.volumeSingles},
                                                {"musik", state.volumeMusic}}},
                        {"seiten", pages}};
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

QByteArray remoteRefusalMessage(qint64 number, const QString& why) {
    return QJsonDocument(QJsonObject{{"typ", "abgelehnt"}, {"nr", number}, {"grund", why}})
        .toJson(QJsonDocument::Compact);
}

QByteArray remoteChallengeMessage(qint64 number, const QByteArray& challenge, int freshMs) {
    return QJsonDocument(QJsonObject{{"typ", "frage"},
                                     {"nr", number},
                                     {"zufall", QString::fromLatin1(challenge)},
                                     {"frischMs", freshMs}})
        .toJson(QJsonDocument::Compact);
}
