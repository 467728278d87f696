// The next song's copy on its own thread; the GUI thread only hands over names and renames.
#include "continuous/nextcopy.h"

#include "platform/pathbytes.h"

#include <fcntl.h>
#include <unistd.h>

NextCopy::NextCopy(QString staging, QObject* parent)
    : QObject(parent), staging(std::move(staging)), thread([this] { run(); }) {}

NextCopy::~NextCopy() {
    {
        std::lock_guard lock(mutex);
        quitting = true;
    }
    wake.notify_one();
    thread.join();
    deleteFile(staging);
}

void NextCopy::prepare(const QString& song) {
    {
        std::lock_guard lock(mutex);
        if (song == copying || (song == made && FileStamp::of(song) == madeStamp)) return;
        wanted = song;
    }
    wake.notify_one();
}

bool NextCopy::take(const QString& song, const QString& to) {
    {
        std::lock_guard lock(mutex);
        if (song.isEmpty() || song != made) return false;
        made.clear();
        if (!(FileStamp::of(song) == madeStamp)) return false;
        // Replacing a long song's copy frees its blocks, which takes a while; they are freed
        // when the last descriptor closes, so one held across the rename leaves that to this
        // object's thread.
        const int old = ::open(pathBytes(to).constData(), O_RDONLY | O_CLOEXEC);
        const bool renamed = renameFile(staging, to);
        if (old >= 0) toClose.push_back(old);
        if (!renamed) return false;
    }
    wake.notify_one();
    return true;
}

void NextCopy::drop() {
    std::lock_guard lock(mutex);
    ++generation;
    wanted.clear();
    made.clear();
    if (copying.isEmpty()) deleteFile(staging);
}

void NextCopy::run() {
    std::unique_lock lock(mutex);
    for (;;) {
        wake.wait(lock, [this] { return quitting || !wanted.isEmpty() || !toClose.empty(); });
        for (const int fd : std::exchange(toClose, {})) {
            lock.unlock();
            ::close(fd);
            lock.lock();
        }
        if (quitting) return;
        if (wanted.isEmpty()) continue;
        copying = std::exchange(wanted, {});
        made.clear();
        const unsigned started = generation;
        lock.unlock();
        // A song written to while it is copied is left to the advance's own copy.
        const FileStamp before = FileStamp::of(copying);
        // Written out here: the file system would otherwise write a long copy out when it is
        // renamed into place, and that rename is the advance's.
        const bool copied = before.size >= 0 && copyFile(copying, staging) && flushToDisk(staging);
        const bool unchanged = copied && FileStamp::of(copying) == before;
        lock.lock();
        if (unchanged && generation == started) {
            made = copying;
            madeStamp = before;
        } else if (copied && generation != started) {
            deleteFile(staging);
        }
        copying.clear();
    }
}
