// Every operator action as one named command. Window keys, global keys, OSC and the phone
// remote only translate their input into these; none of them reaches into a handler.
#pragma once

#include <QElapsedTimer>
#include <QObject>

#include <array>
#include <functional>

class TfrmMusik;

enum class Command {
    StartEroeffnung, // starts the slot from the beginning, as a double-click on its file name
    StartEinritt,
    StartSieger,
    StartEhrenrunde,
    StopSingles,
    StopAll,          // both players
    StartHintergrund, // as the list's Play button: a list that plays is not restarted, the
                      // other list's music switches to this one
    StartPausen,
    StopMusic,
};

struct CommandRow {
    Command command;
    const char* name;    // in settings keys and logs: "Einritt" gives TasteEinritt
    const char* caption; // German, UTF-8: what the operator reads in dialogs and the desktop
};

inline constexpr std::array<CommandRow, 9> commandRows = {{
    {Command::StartEroeffnung, "Eroeffnung", "Eröffnungsmusik starten"},
    {Command::StartEinritt, "Einritt", "Einritt starten"},
    {Command::StartSieger, "Sieger", "Siegerfanfare starten"},
    {Command::StartEhrenrunde, "Ehrenrunde", "Ehrenrunde starten"},
    {Command::StopSingles, "EinzeltitelStopp", "Einzeltitel stoppen"},
    {Command::StopAll, "AllesStopp", "Beide Player stoppen"},
    {Command::StartHintergrund, "Hintergrund", "Hintergrund Musik starten"},
    {Command::StartPausen, "Pausen", "Pausen Musik starten"},
    {Command::StopMusic, "MusikStopp", "Dauerbeschallung stoppen"},
}};

inline const CommandRow& rowOf(Command command) {
    return commandRows[static_cast<size_t>(command)];
}

// The player whose volume a volume command sets.
enum class VolumeOf { Singles, Music };

// Where a command comes from. Only the window's own keys pause while the operator types in a
// dialog or has a menu open; the others come from outside the window and never pause.
enum class Trigger { Window, Global, Osc, Remote };

class Commands : public QObject {
    Q_OBJECT
public:
    explicit Commands(TfrmMusik& frm);

    // A second run of the same command within this time, from any trigger, is a nervous
    // double press.
    static constexpr int guardMs = 400;

    enum class Outcome { Done, Guarded, Paused };
    // Runs `command` unless it ran less than guardMs ago, or it comes from the window while a
    // dialog that takes typing or a menu is open. The program's own boxes hold back nothing.
    Outcome run(Command command, Trigger from);
    // Asked before a command is carried out; true when it took the command over (after a
    // crash, the key of the list that played continues the song).
    std::function<bool(Command)> takeOver;
    // Sets a player's volume, 0 to 1 of its slider's range; the slider follows.
    void setVolume(VolumeOf player, double fraction, Trigger from);

signals:
    // After a command or a volume change took effect.
    void ran(Command command, Trigger from);
    void volumeSet(VolumeOf player, Trigger from);

private:
    TfrmMusik& frm;
    std::array<QElapsedTimer, commandRows.size()> lastRun;
    void carryOut(Command command);
};

// For log lines: "Einritt (OSC)".
QString describe(Command command, Trigger from);
