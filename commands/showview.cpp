// Keeps the view of the show.
#include "commands/showview.h"

#include "app/musik.h"

bool ShowState::anythingSounds() const {
    if (music.list >= 0) return true;
    for (const SlotState& slot : singles)
        if (slot.sounding) return true;
    return false;
}

ShowView::ShowView(TfrmMusik& window) : QObject(&window), frm(window) {}

ShowState ShowView::current() const {
    ShowState state;
    state.volumeSingles = frm.TrackBarPlayer1->value();
    state.volumeMusic = frm.TrackBarPlayer2->value();
    return state;
}
