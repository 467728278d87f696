// Deciding the offer: the same list file, the song still in it (at its row, else the nearest
// row of the same path), and the song after it when a "Weiter" was followed by a crash.
#include "resume/offer.h"

#include <cstdlib>

namespace {
int rowOf(const QStringList& entries, const QString& song, int guess) {
    if (guess >= 0 && guess < entries.size() && entries[guess] == song) return guess;
    int found = -1;
    for (int i = 0; i < entries.size(); ++i)
        if (entries[i] == song && (found < 0 || std::abs(i - guess) < std::abs(found - guess)))
            found = i;
    return found;
}
} // namespace

std::optional<ResumeOffer> offerAfter(const JournalEntry& last, const QString& listFile,
                                      bool listFileThere, const QStringList& entries,
                                      QString& why) {
    if (last.clean) {
        why = QString::fromUtf8("sauber beendet");
        return {};
    }
    if (last.list < 0 || last.song.isEmpty()) {
        why = QString::fromUtf8("keine Liste spielte");
        return {};
    }
    if (last.listFile.isEmpty() || !listFileThere || listFile != last.listFile) {
        why = QString::fromUtf8("die Listendatei %1 ist nicht mehr da").arg(last.listFile);
        return {};
    }
    const int row = rowOf(entries, last.song, last.index);
    if (row < 0) {
        why = QString::fromUtf8("der Song %1 steht nicht mehr in der Liste").arg(last.song);
        return {};
    }
    ResumeOffer offer;
    offer.list = last.list;
    offer.volumeMusic = last.volumeMusic;
    const bool loop = last.resumedAt.isValid() && last.writtenAt.isValid() &&
                      last.resumedAt.msecsTo(last.writtenAt) < crashLoopMs;
    if (loop) {
        offer.suspect = last.song;
        offer.index = (row + 1) % int(entries.size());
        offer.song = entries[offer.index];
        offer.positionMs = 0;
    } else {
        offer.index = row;
        offer.song = last.song;
        offer.positionMs = std::max(0, last.positionMs - resumeStepBackMs);
    }
    return offer;
}

QString minutesText(int ms) {
    const int s = std::max(0, ms) / 1000;
    return QString("%1:%2").arg(s / 60).arg(s % 60, 2, 10, QChar('0'));
}
