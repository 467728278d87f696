// The play-log rows that a run which died could not write: what sounded at its last journal
// entry, ending there.
#pragma once

struct JournalEntry;
class PlayLog;

void logLostPlays(const JournalEntry& last, PlayLog& log);
