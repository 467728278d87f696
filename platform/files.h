// File operations in the shape the handlers use them: copy with overwrite, delete, the kinds
// of "is there", and reading a whole file. Only regular files are read or copied: a pipe or a
// device would block or never end. Paths go to the system as their bytes (pathbytes.h).
#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>

// Copies `from` to `to`, replacing `to` where it may be written (mayWriteAt). The copy is written
// under a temporary name in the target's folder and renamed over `to`, so a file that a player
// holds open is never rewritten in place and a failed copy (a full disk among the causes) leaves
// `to` as it was. The copy is made in the kernel where it can (a reflink on file systems that share
// blocks) and not flushed to the disk: it is a throwaway for playing. False with the German cause
// in `why`. Once `cancelled` turns true the copy stops and is thrown away.
bool copyFile(const QString& from, const QString& to, QString* why = nullptr,
              const std::atomic<bool>* cancelled = nullptr);
// The same on a thread of its own, waited for at most `waitMs`: a copy that takes longer gives
// false with the cause "der Datenträger antwortet nicht rechtzeitig", and when it ends later it
// is thrown away, never renamed over `to`.
bool copyFileWithin(const QString& from, const QString& to, int waitMs, QString* why = nullptr);
// The cause of a file operation that did not end in time.
QString stalledCause();
// Logs why `source` plays from where it lies: its copy `copy` could not be written.
void logPlayingWithoutCopy(const QString& source, const QString& copy, const QString& why);
// Deletes a regular file; anything else (a link, a device node, a pipe) stays.
bool deleteFile(const QString& path);
// Writes what the system still holds of the file at `path` to the disk; false on failure.
bool flushToDisk(const QString& path);
// Renames `from` over `to`; false when the system refuses, and, with a log line, when something
// other than a regular file is at `to` (a link among them: a rename would replace the link).
bool renameFile(const QString& from, const QString& to);

// What tells one version of a file from the next without reading it: a file whose size or
// modification time changed is another version.
struct FileStamp {
    qint64 size = -1;
    qint64 modifiedMs = 0; // since the epoch
    // The regular file at `path` as it is now; size -1 when there is none.
    static FileStamp of(const QString& path);
    bool operator==(const FileStamp&) const = default;
};
// Something is there: a file, a folder, a device.
bool pathExists(const QString& path);
// A regular file is there (symbolic links followed): the only kind that is read or copied.
bool isRegularFile(const QString& path);
// Something that is not a folder is there.
bool fileExists(const QString& path);

// Opens a regular file for reading (links followed); -1 with errno, or with `notRegular` set for
// anything else, which is never opened or waited for.
int openRegular(const QString& path, bool& notRegular);
// The whole of a regular file. Anything else is refused at once, without blocking, and so is a
// file of more than `maxBytes` (when not negative). False with the German cause in `why`.
bool readRegularFile(const QString& path, QByteArray& bytes, QString* why = nullptr,
                     qint64 maxBytes = -1);
// The cause `copyFile` and `readRegularFile` give for something that is not a regular file.
QString notRegularCause();
// The refusal to play such a thing: "Die Datei <path> kann nicht geöffnet werden: <cause>".
QString notRegularRefusal(const QString& path);
