// The song-count text under each list: the number of entries and " Songs".
#include "playlists/songcount.h"

#include "app/musik.h"

QString songCountText(int count) {
    return QString::number(count) + " Songs";
}

QString TfrmMusik::SpielZeit1(int count) const {
    return songCountText(count);
}
