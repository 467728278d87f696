// Which entry of a list comes when: the order an advance tries the entries in, the row a song
// moved to, an entry whose file is gone. Plain functions of a list's entries, without a window.
#pragma once

#include <QString>
#include <QStringList>

#include <vector>

// The entries an advance tries, in order: from `songIndex` to the end, then from the top, each
// once; from the top alone when `songIndex` is past the end.
std::vector<int> advanceOrder(int songIndex, int count);

// The row of `song` in `entries`: `guess` when it holds the song, else the nearest row that
// does (a drag, a delete above it or a shuffle moved it); -1 when none does.
int nearestRow(const QStringList& entries, const QString& song, int guess);

// An entry that names a file (a full path) which is not there; the hint line of a new list
// names none.
bool fileIsGone(const QString& entry);
