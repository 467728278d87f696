// The operator's actions by name, one row each, and where a command comes from: what the
// window, the keys, OSC and the phone remote share without knowing one another.
#pragma once

#include <array>
#include <cstddef>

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

// The command's place in commandRows and in every table kept in that order.
inline size_t indexOf(Command command) {
    return static_cast<size_t>(command);
}

inline const CommandRow& rowOf(Command command) {
    return commandRows[indexOf(command)];
}

// The player whose volume a volume command sets.
enum class VolumeOf { Singles, Music };

// Where a command comes from. Only the window's own keys pause while the operator types in a
// dialog or has a menu open; the others come from outside the window and never pause.
enum class Trigger { Window, Global, Osc, Remote };
