// The window's own lines from the view of the show: beside the Stop button of the list that
// plays, the song that follows; in that list, the mark on the entry that sounds.
#pragma once

#include <QString>

class TfrmMusik;
struct MusicState;
struct ShowState;

// "Als Nächstes: …", and plainly so when the list starts again; empty when nothing follows.
QString nextSongLine(const MusicState& music);
void showNextAndSounding(TfrmMusik& frm, const ShowState& state);
