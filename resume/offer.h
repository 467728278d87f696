// What a start after an unclean end offers to continue, decided from the journal's last entry
// and the list as it was restored. Pure functions, no file access.
#pragma once

#include "resume/journal.h"

#include <QStringList>

#include <optional>

struct ResumeOffer {
    int list = -1; // 0 background, 1 break
    int index = -1;
    QString song;
    int positionMs = 0; // where "Weiter" plays from
    int volumeMusic = 0;
    // The song that was continued shortly before the program died again; the offer is then
    // the one after it, from its start.
    QString suspect;
};

// "Weiter" steps this far back, so that the operator hears where the music broke off.
constexpr int resumeStepBackMs = 2000;
// A crash this soon after "Weiter" points at the song that was continued.
constexpr int crashLoopMs = 30000;

// The offer after `last`, or nothing with the German reason in `why`. `listFile` and
// `entries` are the list `last.list` as restored now; `listFileThere`: its file exists.
std::optional<ResumeOffer> offerAfter(const JournalEntry& last, const QString& listFile,
                                      bool listFileThere, const QStringList& entries, QString& why);

// "2:31"
QString minutesText(int ms);
