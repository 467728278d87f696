// The OSC messages of the program: what a datagram asks for, read with liblo's parser, and the
// view of the show as the datagrams a subscriber receives, made with liblo's serialiser.
#pragma once

#include "commands/commands.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

struct ShowState;

struct OscRequest {
    enum class Kind {
        Command,   // a start or a stop
        Volume,    // a player's volume, 0 to 1
        Subscribe, // the view of the show, to the sender
        Release,   // a surface's button let go (its argument 0): nothing to do
    };
    Kind kind = Kind::Command;
    Command command = Command::StopAll;
    VolumeOf player = VolumeOf::Singles;
    double fraction = 0;
    int port = 0; // Subscribe: where the view goes; 0 for the port the request came from
};

struct OscParse {
    std::optional<OscRequest> request;
    QString refusal; // German, for the log, when there is no request
};

// Larger datagrams are not read; every message of ours fits many times over.
inline constexpr int oscMaxBytes = 1024;

// The request in one datagram. A start or stop takes no argument, or one number (a surface's
// button sends 1 when pressed and 0 when let go); a volume one number from 0 to 1 (f, d or i);
// abonnieren no argument or an i port. Bundles are refused: their time tags would ask for
// commands at a later time, and a command is carried out at once or not at all.
OscParse parseOscDatagram(const QByteArray& datagram);

// The view of the show as OSC datagrams: per slot spielt and rest, then the list, its song,
// its time left, the next song, and both volumes.
std::vector<QByteArray> oscFeedback(const ShowState& state);

// "m:ss", whole seconds rounded up, so a title that still sounds never reads 0:00; empty for
// nothing left.
QString minutesSeconds(int ms);
