// The guard against double presses and against keys meant for a dialog, before a command is
// carried out as the window's side says.
#include "commands/commands.h"

#include "platform/application.h"
#include "platform/log.h"

#include <QApplication>

#include <algorithm>
#include <cmath>

namespace {
const char* triggerName(Trigger from) {
    switch (from) {
    case Trigger::Window:
        return "Fenster";
    case Trigger::Global:
        return "global";
    case Trigger::Osc:
        return "OSC";
    case Trigger::Remote:
        return "Fernbedienung";
    }
    return "";
}

// True while the operator types in a dialog or has a menu open; our own boxes take no typing.
bool operatorIsTyping() {
    QWidget* modal = QApplication::activeModalWidget();
    return (modal && !Application::isOwnBox(modal)) || QApplication::activePopupWidget();
}
} // namespace

QString describe(Command command, Trigger from) {
    return QString("%1 (%2)").arg(rowOf(command).name, triggerName(from));
}

Commands::Commands(Actions carriedOut, VolumeSetter setVolume, QObject* parent)
    : QObject(parent), actions(std::move(carriedOut)), volumeSetter(std::move(setVolume)) {}

Commands::Outcome Commands::run(Command command, Trigger from) {
    if (from == Trigger::Window && operatorIsTyping()) {
        qCDebug(lcDesk).noquote() << "Befehl ruht, solange ein Dialog offen ist:"
                                  << describe(command, from);
        return Outcome::Paused;
    }
    QElapsedTimer& last = lastRun[indexOf(command)];
    if (last.isValid() && last.elapsed() < guardMs) {
        qCDebug(lcDesk).noquote() << "Befehl innerhalb von" << guardMs
                                  << "ms wiederholt, nicht ausgeführt:" << describe(command, from);
        return Outcome::Guarded;
    }
    last.start();
    qCInfo(lcDesk).noquote() << "Befehl" << describe(command, from);
    carryOut(command);
    emit ran(command, from);
    return Outcome::Done;
}

void Commands::carryOut(Command command) {
    if (takeOver && takeOver(command)) return;
    actions[indexOf(command)]();
}

void Commands::setVolume(VolumeOf player, double fraction, Trigger from) {
    if (!std::isfinite(fraction)) return;
    volumeSetter(player, std::clamp(fraction, 0.0, 1.0));
    emit volumeSet(player, from);
}
