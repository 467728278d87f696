// Replacing a file whole or not at all: the new contents go to a temporary file beside it,
// every write and the final flush are checked (a full disk among them), and only then is it
// renamed over the old file, which until that moment stays as it was.
#pragma once

#include <QByteArray>
#include <QString>

class ReplacementFile {
public:
    // Creates the temporary file beside `path` (beside the file a symbolic link names).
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
    // Closes the temporary file and renames it over the target. `durable`: flushed to the disk
    // first, as settings and lists must be; throwaway copies for playing skip that.
    bool commit(bool durable);
    // Records a failure found by a writer of its own; the first one counts.
    void fail(int error);
    // errno of the first failure, 0 while none.
    int error() const { return failure; }

private:
    QByteArray target; // the bytes of the file to replace
    QByteArray temporary;
    int fd = -1;
    int failure = 0;
    bool committed = false;
};

// Writes `bytes` as the whole of `path`. On failure throws Exception with `failure` as its
// text, adding the cause when the disk is full; `path` then keeps its old contents.
void writeFileSafely(const QString& path, const QByteArray& bytes, const QString& failure);

// Whether `error` says that the disk or the user's quota is full.
bool isDiskFull(int error);
