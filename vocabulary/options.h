// The settings beyond the player's own eight: outputs, fade, keys, ducking, loudness, the play
// log, the question before closing, OSC and the phone remote. All live in [Musik]; at their
// defaults the player behaves as it does without them, save that it asks before closing while music
// sounds.
#pragma once

#include "vocabulary/keytable.h"

#include <QString>

#include <optional>

class ProfileFile;

// How the lists show their entries; the list files hold paths either way.
enum class ListDisplay {
    Path,  // Pfad: the entry as it stands
    Title, // Titel: "Titel – Interpret (3:45)" from the tags, the file name where none
};

struct Options {
    QString outputSingles;                 // AusgabeEinzeltitel: device name, empty = default
    QString outputMusic;                   // AusgabeMusik
    QString outputPrelisten;               // AusgabeVorhoeren: headphones, empty = off
    int fadeMs = 0;                        // Ausblenden: fade on stop, 0..10000 ms
    bool globalKeys = false;               // GlobaleTasten
    int duckDb = 0;                        // Absenken: 0..40 dB
    std::optional<double> loudnessSingles; // LautheitEinzeltitel: -40..-5 LUFS, empty = off
    std::optional<double> loudnessMusic;   // LautheitMusik
    bool playLog = true;                   // Protokoll
    bool askBeforeClosing = true;          // BeendenNachfragen: while something sounds
    // ListenAnzeige: Pfad or Titel
    ListDisplay listDisplay = ListDisplay::Path;
    // Taste<name> and GlobalTaste<name>, name from commandRows; no two commands share a key of
    // the same table.
    KeyTable windowKey = defaultWindowKeys();
    KeyTable globalKey = defaultGlobalKeys();
    bool osc = false;        // OSC: control surfaces over UDP
    int oscPort = 9000;      // OSCPort: 1..65535
    bool oscNetwork = false; // OSCNetz: from the network, else loopback only
    QString oscAllowed;      // OSCErlaubt: senders from the network, comma-separated
    bool remote = false;     // Fernbedienung: the phone remote's page on the network
    int remotePort = 8765;   // FernbedienungPort: 1..65535
    // FernbedienungBedienen, FernbedienungAnsehen: the keys of the two roles, made at first
    // use; shorter ones are no keys.
    QString remoteKeyControl;
    QString remoteKeyView;

    static constexpr int maxFadeMs = 10000;
    static constexpr int maxDuckDb = 40;
    static constexpr double minLoudness = -40;
    static constexpr double maxLoudness = -5;
    static constexpr int maxPort = 65535;
};

// Values out of range are clamped, as the volumes are; unreadable ones (also "nan" and "inf")
// give the default, with a line in the log. A key text that names no key gives the default key;
// a key that two commands hold stays with the one the file names it for (the first of two),
// and the other command has none; both with a line in the log.
Options readOptions(const ProfileFile& ini);
// Sets every key of `options` in [Musik]; the caller writes the file.
void writeOptions(ProfileFile& ini, const Options& options);
