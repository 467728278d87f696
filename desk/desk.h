// The operator's desk above both players: the keys, the global keys, the settings shortcut,
// the marks of files that are gone, and the options the players take themselves (fade on
// stop, outputs) with what the outputs report.
#pragma once

#include <QObject>

class TfrmMusik;
class Keys;
class GlobalKeys;
class MissingFiles;

// On the bars of a player that plays on the system's default for a chosen device that is gone.
inline constexpr const char* outputElsewhereMark = "Ausgabe fehlt – Systemstandard";
inline constexpr const char* outputElsewhereHint =
    "Das gewählte Ausgabegerät fehlt. Die Musik spielt auf dem Systemstandard, bis es wieder da "
    "ist.";

class Desk : public QObject {
    Q_OBJECT
public:
    explicit Desk(TfrmMusik& frm);

    Keys* keys;
    GlobalKeys* globalKeys;
    MissingFiles* missingFiles;

private:
    TfrmMusik& frm;
    void followOptions();
    // Tells what the outputs report, and marks a player's bars while it plays elsewhere.
    void showOutputs();
};
