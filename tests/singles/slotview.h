// The four slots as the tests see them: each slot's controls found by the names of the
// window's table, and the idle and playing states of the single titles control by control.
#pragma once

#include "app/families.h"
#include "app/musik.h"
#include "audio/mediaplayer.h"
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

// Each control is found by the name the window's table gives it, so a control that lost its
// objectName fails here.
inline std::array<SlotView, 4> slotViews(TfrmMusik& frm) {
    std::array<SlotView, 4> views;
    for (int i = 0; i < 4; ++i) {
        const SlotRow& r = slotRows[i];
        views[i] = {r.fileName,
                    r.settingsKey,
                    r.copyName,
                    frm.findChild<Edit*>(r.edit.name),
                    frm.findChild<QPushButton*>(r.chooser.name),
                    frm.findChild<FileDialog*>(r.dialog.name),
                    frm.findChild<QPushButton*>(r.play.name),
                    frm.findChild<QPushButton*>(r.stop.name),
                    frm.findChild<Panel*>(r.status.name),
                    frm.findChild<ProgressBar*>(r.bar.name),
                    frm.findChild<QLabel*>(r.time.name)};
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
