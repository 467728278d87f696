// The four slots as the tests see them: each slot's controls found by their names, and the
// idle and playing states of the single titles described control by control.
#pragma once

#include "app/musik.h"
#include "platform/mediaplayer.h"
#include "support/testenv.h"

#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <array>

struct SlotView {
    QString TfrmMusik::*field;
    QString key;
    QString copy;
    Edit* edit;
    QPushButton* chooser;
    FileDialog* dialog;
    QPushButton* play;
    QPushButton* stop;
    Panel* panel;
    ProgressBar* bar;
    QLabel* label;
};

inline std::array<SlotView, 4> slotViews(TfrmMusik& frm) {
    struct Names {
        QString TfrmMusik::*field;
        const char *key, *copy, *edit, *chooser, *dialog, *play, *stop, *panel, *bar, *label;
    };
    static const Names names[4] = {
        {&TfrmMusik::EroeffnungFileName, "Eroeffnung", "xc1.mp3", "edtEroeffnung",
         "btnAuswahlEroeffnung", "openDialogEroeffnung", "btnPlayEroeffnung", "btnStopEroeffnung",
         "Panel10", "ProgressBar3", "Label11"},
        {&TfrmMusik::EinrittFileName, "Einritt", "xc2.mp3", "edtEinritt", "btnAuswahlEinritt",
         "OpenDialogEinritt", "btnPlayEinritt", "btnStopEinritt", "Panel11", "ProgressBar4",
         "Label12"},
        {&TfrmMusik::SiegerFileName, "Sieger", "xc3.mp3", "edtSieferfanfare", "btnAuswahlSieger",
         "openDialogsieger", "btnPlaySieger", "btnStopSiegerf", "Panel12", "ProgressBar5",
         "Label13"},
        {&TfrmMusik::EhrenrundeFileName, "Ehrenrunde", "xc4.mp3", "edtEhrenrunde",
         "btnAuswahlEhrenrunde", "OpenDialogEhrenrunde", "btnPlayEhrenrunde", "btnStopEhrenrunde",
         "Panel13", "ProgressBar6", "Label14"},
    };
    std::array<SlotView, 4> views;
    for (int i = 0; i < 4; ++i) {
        const Names& n = names[i];
        views[i] = {n.field,
                    n.key,
                    n.copy,
                    frm.findChild<Edit*>(n.edit),
                    frm.findChild<QPushButton*>(n.chooser),
                    frm.findChild<FileDialog*>(n.dialog),
                    frm.findChild<QPushButton*>(n.play),
                    frm.findChild<QPushButton*>(n.stop),
                    frm.findChild<Panel*>(n.panel),
                    frm.findChild<ProgressBar*>(n.bar),
                    frm.findChild<QLabel*>(n.label)};
    }
    return views;
}

const QColor blue(0, 0, 255);
const QColor red(255, 0, 0);

// The first way in which the single titles differ from idle; empty when they are idle.
inline QString idleDeviation(TfrmMusik& frm, const ProgramFolder& folder, bool copiesGone = true) {
    for (const SlotView& s : slotViews(frm)) {
        if (!s.play->isEnabled()) return s.play->objectName() + " disabled";
        if (s.stop->isEnabled()) return s.stop->objectName() + " enabled";
        if (s.panel->color() != blue) return s.panel->objectName() + " not blue";
        if (!s.bar->isHidden()) return s.bar->objectName() + " shown";
        if (s.bar->value() != 0) return s.bar->objectName() + " not at 0";
        if (!s.label->isHidden()) return s.label->objectName() + " shown";
        if (copiesGone && folder.exists(s.copy)) return s.copy + " left";
    }
    if (frm.Timer1->isActive()) return "Timer1 running";
    if (frm.MediaPlayer1->DeviceID() != 0) return "MediaPlayer1 open";
    return {};
}

// The first way in which the display differs from slot `index` playing; empty when it plays.
inline QString playingDeviation(TfrmMusik& frm, const ProgramFolder& folder, int index) {
    const auto views = slotViews(frm);
    for (int i = 0; i < 4; ++i) {
        const SlotView& s = views[i];
        const bool mine = i == index;
        if (s.play->isEnabled()) return s.play->objectName() + " enabled";
        if (s.stop->isEnabled() != mine) return s.stop->objectName() + " wrongly enabled";
        if (s.panel->color() != (mine ? red : blue)) return s.panel->objectName() + " colour";
        if (s.bar->isHidden() == mine) return s.bar->objectName() + " visibility";
        if (s.label->isHidden() == mine) return s.label->objectName() + " visibility";
    }
    const SlotView& s = views[index];
    if (s.bar->minimum() != 0 || s.bar->maximum() != frm.MediaPlayer1->TrackLength(1))
        return QString("bar range %1..%2").arg(s.bar->minimum()).arg(s.bar->maximum());
    if (!frm.Timer1->isActive()) return "Timer1 stopped";
    if (frm.MediaPlayer1->DeviceID() == 0) return "MediaPlayer1 closed";
    if (frm.MediaPlayer1->FileName != folder.file(s.copy))
        return "plays " + frm.MediaPlayer1->FileName;
    if (!folder.exists(s.copy)) return s.copy + " missing";
    return {};
}

// Closes any modal widget that opens while it lives and remembers its text, so that a box
// that should not appear fails the test instead of blocking it.
class NoModalGuard {
public:
    NoModalGuard() {
        QObject::connect(&timer, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || !modal->isVisible()) return;
            auto* box = qobject_cast<QMessageBox*>(modal);
            seen += modal->windowTitle() + ": " + (box ? box->text() : QString()) + "\n";
            modal->close();
        });
        timer.start(10);
    }
    QString seen;

private:
    QTimer timer;
};
