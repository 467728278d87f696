// Each lost play gets its row as any other, and hufklang.log names it, so the operator knows
// which rows end at the last journal time rather than at the play's real end.
#include "resume/lostplays.h"

#include "platform/log.h"
#include "playlog/playlog.h"
#include "resume/journal.h"

namespace {
void logLost(PlayLog& log, const QString& player, const QString& file, const QDateTime& begin,
             const QDateTime& end, int heardMs) {
    if (file.isEmpty() || !begin.isValid() || heardMs <= 0 || !log.isEnabled()) return;
    log.addRow(player, file, begin, end, heardMs);
    qCWarning(lcPlayLog).noquote() << "Protokollzeile nach Absturz ergänzt (Ende = letzter "
                                      "Eintrag im Journal,"
                                   << end.toString("HH:mm:ss") + "):" << player << file;
}
} // namespace

void logLostPlays(const JournalEntry& last, PlayLog& log) {
    if (last.list >= 0)
        logLost(log, last.listCaption, last.song, last.songStarted, last.writtenAt,
                last.songHeardMs);
    logLost(log, last.single, last.singleFile, last.singleStarted, last.writtenAt,
            last.singleHeardMs);
}
