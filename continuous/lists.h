// The two lists of the continuous player as the handlers see them (taken from the one table
// in app/families.h), so that every handler treats both alike, and the helpers they share (the
// pure ones on a list's entries are in vocabulary/listorder.h).
#pragma once

#include "app/musik.h"
#include "vocabulary/listorder.h"

#include <array>

struct ContinuousList {
    ListBox* list;
    QPushButton* play;
    QPushButton* stop;
    Panel* strip;
    ProgressBar* bar;
    QLabel* label;
    // Only the background start lets pending events run after its Play.
    bool processesEventsOnStart;
};

// The continuous player's own state in the window.
struct ContinuousAccess {
    static QStringList& reportedUnplayable(TfrmMusik& frm) { return frm.reportedUnplayable; }
    static int& failedInARow(TfrmMusik& frm) { return frm.failedInARow; }
    static NextCopy& nextCopy(TfrmMusik& frm) { return *frm.nextCopy; }
};

// Index 0 is the background list, 1 the break list.
std::array<ContinuousList, 2> continuousLists(const TfrmMusik& frm);

// The caption of a list ("Hintergrund Musik", "Pausen Musik"), which plays carry for listeners.
QString listCaption(const TfrmMusik& frm, const ListBox* list);

// Plays `which` from its selected song, from the stopped state.
void startList(TfrmMusik& frm, int which);
// Stops whatever plays and plays the selected song of `which` at once.
void playSelectedAtOnce(TfrmMusik& frm, int which);
// Buttons, strips, bars, labels, Timer2 and AutoWeiter of the stopped player; the device is
// left as it is.
void showStopped(TfrmMusik& frm);

// A list's song whose file is gone: marked in the list and logged once; tellMissing also says
// so in a notice.
void markMissing(ListBox* list, const QString& song);
void tellMissing(TfrmMusik& frm, ListBox* list, const QString& song);

// A song an advance passed over is told once, until its list changes: from then on the
// songs of a changed list are told again.
void forgetToldWhenListsChange(TfrmMusik& frm);

// Starts copying the song the next advance plays, while the present one sounds.
void prepareNextCopy(TfrmMusik& frm);
