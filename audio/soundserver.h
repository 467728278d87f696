// The sound server's own list of output devices, asked beside SDL: its names of the devices stay
// the same when devices come and go, while SDL knows them only by their shown names.
#pragma once

#include <QString>

#include <optional>
#include <vector>

struct ServerSink {
    QString name;        // the server's own name of the device, unique while it is there
    QString description; // the name it shows, which SDL lists
};

struct ServerSinks {
    std::vector<ServerSink> sinks; // in the order the server made them
    QString defaultSink;           // the server's name of the default device
};

// Asks the PulseAudio server (or PipeWire's PulseAudio service) the process's sound goes to;
// nullopt where there is none, its library is missing, or it does not answer within `waitMs`.
// Any thread but the audio callback; takes no lock.
std::optional<ServerSinks> askSoundServer(int waitMs);
