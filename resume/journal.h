// The journal of the show: what plays, where, how loud, and whether the program ended cleanly,
// as one small text file with a checksum, so that a start after a crash finds the show where
// it was. Pure functions, no file access.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

struct JournalEntry {
    bool clean = false;  // written by an orderly end of the program
    QDateTime writtenAt; // wall clock of this entry
    // The continuous player: the list that plays (0 background, 1 break, -1 none), the file
    // that list was restored from, the song's row and path, and where it was.
    int list = -1;
    QString listFile;
    QString listCaption;
    int index = -1;
    QString song;
    int positionMs = 0;
    QDateTime songStarted;
    int songHeardMs = 0; // of this play, for the play log
    int volumeMusic = 0;
    int volumeSingles = 0;
    // The single title that sounds: its slot's caption (empty: none) and its file.
    QString single;
    QString singleFile;
    QDateTime singleStarted;
    int singleHeardMs = 0;
    // The last "Weiter" of this run, while its song still plays: a crash soon after it points
    // at that song.
    QDateTime resumedAt;
    bool operator==(const JournalEntry&) const = default;
};

// Anything larger is no journal of ours.
constexpr qint64 maxJournalBytes = 64 * 1024;

QByteArray encodeJournal(const JournalEntry& entry);
// The entry, or nothing with the German reason in `why`: empty, cut short, a wrong checksum,
// a value out of its range.
std::optional<JournalEntry> decodeJournal(const QByteArray& bytes, QString& why);
