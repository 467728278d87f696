// What a list's command (its key, OSC, the remote) does to the continuous player.
#pragma once

#include <cstddef>

class TfrmMusik;

// Its Play button while nothing plays, and a list that plays is not restarted. While the other
// list plays, it switches to this one from its selected song, as a double-click there does
// (with the fade on stop); the Play buttons, disabled while a list plays, stay so.
void runListCommand(TfrmMusik& frm, size_t which);
