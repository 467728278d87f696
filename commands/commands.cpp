// What each command does to the window's players, and the guard against double presses.
#include "commands/commands.h"

#include "app/families.h"
#include "continuous/lists.h"
#include "desk/stopall.h"
#include "platform/application.h"
#include "platform/files.h"
#include "platform/log.h"
#include "platform/notice.h"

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

// A list's command is its Play button while nothing plays, and a list that plays is not
// restarted. While the other list plays, the command switches to this one from its selected
// song, as a double-click there does (with the fade on stop); the Play buttons, disabled while
// a list plays, stay so.
void runListCommand(TfrmMusik& frm, size_t which) {
    const ListRow& row = listRows[which];
    if (row.play.in(frm)->isEnabled()) return (frm.*row.start)(&frm);
    if (!frm.AutoWeiter || frm.AktiveListe != listRows[1 - which].list.in(frm)) return;
    ListBox* list = row.list.in(frm);
    const QString song = list->entry(list->selectedIndex());
    // Switching to no song would only silence the arena. A song that is gone is told by the
    // double-click, which leaves the music playing as well.
    if (list->selectedIndex() < 0 || !(pathExists(song) || fileIsGone(song)))
        return Notice::tell(QString::fromUtf8(row.caption),
                            QString::fromUtf8("Kein Song markiert, die %1 spielt weiter.")
                                .arg(QString::fromUtf8(listRows[1 - which].caption)),
                            &frm);
    (frm.*row.doubleClick)(&frm);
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

Commands::Commands(TfrmMusik& window) : QObject(&window), frm(window) {}

Commands::Outcome Commands::run(Command command, Trigger from) {
    if (from == Trigger::Window && operatorIsTyping()) {
        qCDebug(lcDesk).noquote() << "Befehl ruht, solange ein Dialog offen ist:"
                                  << describe(command, from);
        return Outcome::Paused;
    }
    QElapsedTimer& last = lastRun[static_cast<size_t>(command)];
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
    switch (command) {
    case Command::StartEroeffnung:
    case Command::StartEinritt:
    case Command::StartSieger:
    case Command::StartEhrenrunde: {
        const SlotRow& row =
            slotRows[static_cast<size_t>(command) - static_cast<size_t>(Command::StartEroeffnung)];
        (frm.*row.restart)(&frm);
        break;
    }
    case Command::StopSingles:
        frm.btnStopEroeffnungClick(&frm);
        break;
    case Command::StopAll:
        stopAll(frm);
        break;
    case Command::StartHintergrund:
        runListCommand(frm, 0);
        break;
    case Command::StartPausen:
        runListCommand(frm, 1);
        break;
    case Command::StopMusic:
        frm.btnMediaplayer2StopClick(&frm);
        break;
    }
}

void Commands::setVolume(VolumeOf player, double fraction, Trigger from) {
    if (!std::isfinite(fraction)) return;
    QSlider* slider = player == VolumeOf::Singles ? frm.TrackBarPlayer1 : frm.TrackBarPlayer2;
    const double clamped = std::clamp(fraction, 0.0, 1.0);
    // The slider's own change handler sends the volume to the player.
    slider->setValue(slider->minimum() +
                     int(std::lround(clamped * (slider->maximum() - slider->minimum()))));
    emit volumeSet(player, from);
}
