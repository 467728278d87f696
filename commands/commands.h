// Every operator action as one named command. Window keys, global keys, OSC and the phone
// remote only translate their input into these; none of them reaches into a handler. What each
// command does is given by the window's side, which alone knows the handlers and sliders.
#pragma once

#include "vocabulary/commandtable.h"

#include <QElapsedTimer>
#include <QObject>

#include <array>
#include <functional>

class Commands : public QObject {
    Q_OBJECT
public:
    // What each command does, in commandRows' order.
    using Actions = std::array<std::function<void()>, commandRows.size()>;
    // Sets a player's volume, 0 to 1 of its range.
    using VolumeSetter = std::function<void(VolumeOf player, double fraction)>;

    Commands(Actions actions, VolumeSetter setVolume, QObject* parent);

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
    // Sets a player's volume, 0 to 1 of its range, clamped; what is no number does nothing.
    void setVolume(VolumeOf player, double fraction, Trigger from);

signals:
    // After a command or a volume change took effect.
    void ran(Command command, Trigger from);
    void volumeSet(VolumeOf player, Trigger from);

private:
    Actions actions;
    VolumeSetter volumeSetter;
    std::array<QElapsedTimer, commandRows.size()> lastRun;
    void carryOut(Command command);
};

// For log lines: "Einritt (OSC)".
QString describe(Command command, Trigger from);
