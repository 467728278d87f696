// A folder that stalls the way a USB stick or a network share does: a FUSE file system served
// by a thread of the test. One file answers its lookups and opens but never its reads; every
// other name is never answered at all. release() ends every stall (the waiting calls fail), as
// a stick that comes back with an error would. Needs /dev/fuse and the right to mount.
#pragma once

#include <QString>
#include <QTemporaryDir>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

class StallingFolder {
public:
    StallingFolder();
    ~StallingFolder();
    StallingFolder(const StallingFolder&) = delete;
    StallingFolder& operator=(const StallingFolder&) = delete;

    // False where this machine cannot mount it; the test then skips.
    bool mounted() const { return fd >= 0; }
    QString path() const; // with trailing '/'
    // A file whose size and kind are answered but whose reads never are.
    QString unreadableFile() const { return path() + "song.mp3"; }
    // A name whose every look-up waits for ever.
    QString stalledName(const QString& name) const { return path() + name; }

    // Ends every stall now, or from a thread of its own after `ms` (a watchdog for a test
    // whose window would otherwise freeze for good).
    void release();
    void releaseAfter(int ms);

private:
    void serve();

    QTemporaryDir dir;
    int fd = -1;
    std::atomic<bool> quitting = false;
    std::thread server;
    std::thread watchdog;
    std::atomic<bool> watchdogCancelled = false;
    std::mutex releasing;
};
