// The output devices as SDL lists them, each known where it can be by the sound server's own
// name. SDL opens a device by its shown name alone and numbers a second one of the same name
// "Name (2)" in the order the devices came, and a device that comes back while its old entry is
// still listed comes back as "Name (2)": the numbers say which device came first, not which
// device it is. A setting names a device by its shown name, or as "Name <server's name>" where
// several share that name.
#pragma once

#include "audio/soundserver.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

struct OutputDevice {
    QString listed; // SDL's name, which opens it
    QString shown;  // the name without SDL's number
    QString id;     // the sound server's name; empty where it cannot be had
};

class OutputDevices {
public:
    OutputDevices() = default;
    // `listed` in SDL's order; `server` where the sound server told; `defaultListed` is the
    // default's name as SDL gives it (the shown name, without a number).
    OutputDevices(const QStringList& listed, const std::optional<ServerSinks>& server,
                  const QString& defaultListed);

    const std::vector<OutputDevice>& all() const { return devices; }
    // The setting's text that means device `i` whatever order the devices come in: its shown
    // name where no other device shares it.
    QString setting(size_t i) const;
    // The devices `setting` may mean: one, none (missing), or several where it is a shown name
    // that several share.
    std::vector<size_t> candidates(const QString& setting) const;
    // The devices the system's default may be.
    std::vector<size_t> defaultCandidates() const;

    struct Opening {
        QString listed; // the name to open; empty: none
        QString why;    // why none, in German, for "das Ausgabegerät „…“ …"
    };
    // What opens the device `setting` means. `strict`: exactly that device or none, never one
    // of several that share its name; otherwise a name SDL lists is taken as it is.
    Opening opening(const QString& setting, bool strict) const;

private:
    std::vector<OutputDevice> devices;
    QString defaultId;
    QString defaultListed;
};

// A setting's parts: "Name <id>" or a name alone.
struct DeviceSetting {
    QString shown;
    QString id;
    static DeviceSetting parse(const QString& setting);
};
