// The four single-title slots as one family: each slot's controls in one row, and the steps
// that choose, start, stop and restart a slot or return all four to idle.
#pragma once

#include "app/musik.h"

#include <array>

// One slot's members of the window.
struct SingleSlot {
    QString& fileName;
    Edit* edit;
    FileDialog* dialog;
    QPushButton* play;
    QPushButton* stop;
    Panel* panel;
    ProgressBar* bar;
    QLabel* label;
    const char* copyName;
    void (TfrmMusik::*start)(QObject*);
};

// The four slots in their order on screen: "Eröffnungsmusik", "Einritt", "Siegerfanfare",
// "Ehrenrunde".
std::array<SingleSlot, 4> singleSlots(TfrmMusik& frm);

// Full path of a slot's temporary copy in the program folder.
QString copyPath(const SingleSlot& slot);

// A slot whose file is gone: its edit marked and the fact logged once; tellMissing also says so
// in a notice. Nothing for a slot without a file.
void markMissing(const SingleSlot& slot);
void tellMissing(TfrmMusik& frm, const SingleSlot& slot);

void chooseSlot(TfrmMusik& frm, int slot);
void startSlot(TfrmMusik& frm, int slot);
void stopSingles(TfrmMusik& frm);
void restartSlot(TfrmMusik& frm, int slot);

// The idle display of all four slots: Play enabled, Stop disabled, Timer1 off, bars hidden
// at 0, panels blue, labels hidden.
void showSinglesIdle(TfrmMusik& frm);
// Deletes the four copies; a copy that is missing or cannot go is passed over.
void deleteSingleCopies(TfrmMusik& frm);
