// The remote's messages, JSON over WebSocket. To a new page first "frage" with a fresh random
// "zufall" and "frischMs", how old the program's news may be for a tap on it; from the page:
// "hallo" with "beweis", HMAC-SHA256 of that text under the role's key (the key itself never
// travels), "befehl" and "lautstaerke" with the number of the last message the page received
// ("stand"), and "da" to show it is still there. To the page: "stand" (the view of the show)
// and "abgelehnt" (why a request was refused), each with its number "nr". Parsing needs no
// socket, so the fuzz target feeds it as the sockets do.
#pragma once

#include "commands/commands.h"

#include <QByteArray>
#include <QString>

#include <optional>

struct ShowState;

// Larger messages are refused unread; the page's own are below 200 bytes.
inline constexpr int remoteMaxBytes = 1024;

struct RemoteRequest {
    enum class Kind { Hello, Command, Volume, Alive };
    Kind kind = Kind::Alive;
    QByteArray proof;                    // Hello: lower-case hex
    Command command = Command::StopAll;  // Command
    VolumeOf player = VolumeOf::Singles; // Volume
    double fraction = 0;                 // Volume, 0 to 1
    qint64 seen = -1;                    // Command, Volume, Alive: "stand"
};

struct RemoteParse {
    std::optional<RemoteRequest> request;
    QString refusal; // German, for the log, when there is no request
};

RemoteParse parseRemoteMessage(const QByteArray& message);

enum class RemoteRole { Control, View };

// The view of the show as the page shows it: each slot's caption, file name, whether it
// sounds and its time left; the list that plays, its song, time left and next song; both
// volumes; the role and the number of pages connected.
QByteArray remoteStateMessage(const ShowState& state, qint64 number, RemoteRole role, int pages);
QByteArray remoteRefusalMessage(qint64 number, const QString& why);
QByteArray remoteChallengeMessage(qint64 number, const QByteArray& challenge, int freshMs);
