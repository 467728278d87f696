// The advance's order, the search for a song's row and the test for a gone file.
#include "vocabulary/listorder.h"

#include "platform/files.h"

#include <cstdlib>

std::vector<int> advanceOrder(int songIndex, int count) {
    const int first = songIndex < count && songIndex > 0 ? songIndex : 0;
    std::vector<int> order;
    for (int i = 0; i < count; ++i)
        order.push_back((first + i) % count);
    return order;
}

int nearestRow(const QStringList& entries, const QString& song, int guess) {
    if (guess >= 0 && guess < entries.size() && entries[guess] == song) return guess;
    int found = -1;
    for (int i = 0; i < entries.size(); ++i)
        if (entries[i] == song && (found < 0 || std::abs(i - guess) < std::abs(found - guess)))
            found = i;
    return found;
}

bool fileIsGone(const QString& entry) {
    return entry.startsWith('/') && !pathExists(entry);
}
