// Replacing a file whole or not at all: the new contents go to a temporary file beside it,
// every write and the final flush are checked (a full disk among them), and only then is it
// renamed over the old file, which until that moment stays as it was. Every file the program
// writes goes through here or through openForAppend, so that what is not a regular file (a
// device, a pipe, a folder, directly or at the end of a link) is never written or replaced.
#pragma once

#include <QByteArray>
#include <QString>

// Whether a file may be written at `path`: nothing is there, or a regular file, also at the
// end of symbolic links. A device, a pipe, a socket, or a link that leads nowhere is refused
// (`error` 0): root would replace a device node by a file, and a pipe blocks. A folder, directly
// or through a link, and a link that cannot be followed (a loop) are refused with the system's
// own errno in `error` (EISDIR, ELOOP), as a write there would have been. Logs nothing.
bool mayWriteAt(const QByteArray& path, int* error = nullptr);

// Whether a rename may replace what is at `path`: nothing, or a regular file (a link is not, as
// a rename replaces the link itself). Logs nothing.
bool mayRenameOver(const QByteArray& path);

// Opens `path` for appending, creating it for the user alone where nothing is. What mayWriteAt
// refuses is refused before and after the open without blocking on a pipe: -1 with `notRegular`
// set, or with errno for a folder and the system's other refusals. An existing file's permissions
// for others are taken away (userOnly). Logs nothing: the log file opens its file this way too.
int openForAppend(const QByteArray& path, bool& notRegular);

// The permissions the program gives a file it writes: the owner's bits of `mode` alone. The
// settings hold the remote's keys, and the lists, the journal and the logs say what the
// evening plays: none of them is anybody else's business.
unsigned userOnly(unsigned mode);

class ReplacementFile {
public:
    // Creates the temporary file beside `path` (beside the file a symbolic link names); refused
    // when `path` may not be written (mayWriteAt).
    explicit ReplacementFile(const QString& path);
    // Removes the temporary file unless it was committed.
    ~ReplacementFile();
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    bool isOpen() const { return fd >= 0; }
    // The temporary file's descriptor, for writers of their own (an in-kernel copy).
    int handle() const { return fd; }
    // Writes all of it; false on the first failure.
    bool write(const char* data, qint64 size);
    // Closes the temporary file and renames it over the target, once more looked at right
    // before. `durable`: flushed to the disk first, as settings and lists must be; throwaway
    // copies for playing skip that.
    bool commit(bool durable);
    // Records a failure found by a writer of its own; the first one counts.
    void fail(int error);
    // errno of the first failure, 0 while none (EPERM for a target that may not be written).
    int error() const { return failure; }
    // The first failure's German cause.
    QString cause() const;

private:
    QByteArray target; // the bytes of the file to replace
    QByteArray temporary;
    int fd = -1;
    int failure = 0;
    bool notRegular = false; // the target is no place to write
    bool committed = false;
};

// Writes `bytes` as the whole of `path`. On failure throws Exception with `failure` as its
// text, adding the cause when the disk is full or `path` is no place to write; `path` then
// keeps its old contents.
void writeFileSafely(const QString& path, const QByteArray& bytes, const QString& failure);

// Whether `error` says that the disk or the user's quota is full.
bool isDiskFull(int error);
