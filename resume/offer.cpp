// Deciding the offer: the same list file, the song still in it (at its row, else the nearest
// row of the same path), and the song after it when a "Weiter" was followed by a crash.
#include "resume/offer.h"

#include "vocabulary/listorder.h"
#include "vocabulary/timetext.h"

#include <algorithm>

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
    const int row = nearestRow(entries, last.song, last.index);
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
    return clockText(std::max(0, ms) / 1000);
}
