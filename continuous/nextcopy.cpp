// The next song's copy on its own thread; the GUI thread only hands over names and renames.
#include "continuous/nextcopy.h"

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
    std::lock_guard lock(mutex);
    if (song.isEmpty() || song != made) return false;
    made.clear();
    return FileStamp::of(song) == madeStamp && renameFile(staging, to);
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
        wake.wait(lock, [this] { return quitting || !wanted.isEmpty(); });
        if (quitting) return;
        copying = std::exchange(wanted, {});
        made.clear();
        const unsigned started = generation;
        lock.unlock();
        // A song written to while it is copied is left to the advance's own copy.
        const FileStamp before = FileStamp::of(copying);
        const bool copied = before.size >= 0 && copyFile(copying, staging);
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
