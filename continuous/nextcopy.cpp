// The next song's copy on its own thread; the GUI thread only hands over names, and waits for a
// rename with a bound.
#include "continuous/nextcopy.h"

#include "platform/boundedwait.h"
#include "platform/pathbytes.h"
#include "platform/threads.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {
// How long the end of the program waits for the thread to delete its staging file.
constexpr auto quitWait = std::chrono::seconds(1);
} // namespace

struct NextCopy::State {
    explicit State(QString staging) : staging(std::move(staging)) {}
    void run();

    const QString staging;
    std::mutex mutex;
    std::condition_variable wake;
    QString wanted;  // the song to copy next; empty when none
    QString copying; // the song being copied; empty when none
    QString made;    // the song whose whole copy is in `staging`; empty when none
    FileStamp madeStamp;
    unsigned generation = 0;  // counts drops, so a copy that was underway is not taken
    std::vector<int> toClose; // descriptors of replaced copies, closed on the thread
    bool removeStaging = false;
    std::atomic<bool> quitting = false; // also stops a copy underway
    bool finished = false;
};

NextCopy::NextCopy(QString staging, QObject* parent)
    : QObject(parent), state(std::make_shared<State>(std::move(staging))) {
    startThread("Nächste Kopie", [state = state] { state->run(); });
}

NextCopy::~NextCopy() {
    std::unique_lock lock(state->mutex);
    state->quitting = true;
    state->wake.notify_all();
    state->wake.wait_for(lock, quitWait, [this] { return state->finished; });
}

void NextCopy::prepare(const QString& song) {
    {
        std::lock_guard lock(state->mutex);
        if (song == state->copying ||
            (song == state->made && FileStamp::of(song) == state->madeStamp))
            return;
        state->wanted = song;
    }
    state->wake.notify_all();
}

bool NextCopy::take(const QString& song, const QString& to) {
    FileStamp stamp;
    {
        std::lock_guard lock(state->mutex);
        if (song.isEmpty() || song != state->made) return false;
        state->made.clear();
        stamp = state->madeStamp;
    }
    // The rename and the look at the song touch the program folder, which may stall.
    struct Rename {
        std::mutex mutex;
        bool renamed = false;
        bool givenUp = false;
        int old = -1;
    };
    auto rename = std::make_shared<Rename>();
    runWithin(copyWaitMs, [rename, song, to, stamp,
                           staging = state->staging](const std::atomic<bool>& abandoned) {
        if (!(FileStamp::of(song) == stamp) || abandoned) return;
        // Replacing a long song's copy frees its blocks, which takes a while; they are freed
        // when the last descriptor closes, so one held across the rename leaves that to the
        // copying thread.
        const int old = ::open(pathBytes(to).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        const bool renamed = renameFile(staging, to);
        std::lock_guard lock(rename->mutex);
        rename->renamed = renamed;
        if (!rename->givenUp)
            rename->old = old;
        else if (old >= 0)
            ::close(old);
    });
    bool renamed = false;
    {
        std::lock_guard lock(rename->mutex);
        rename->givenUp = true;
        renamed = rename->renamed;
        if (rename->old >= 0) {
            std::lock_guard stateLock(state->mutex);
            state->toClose.push_back(std::exchange(rename->old, -1));
        }
    }
    state->wake.notify_all();
    return renamed;
}

void NextCopy::drop() {
    {
        std::lock_guard lock(state->mutex);
        ++state->generation;
        state->wanted.clear();
        state->made.clear();
        // Deleted on the thread: the program folder may stall.
        state->removeStaging = true;
    }
    state->wake.notify_all();
}

void NextCopy::State::run() {
    std::unique_lock lock(mutex);
    for (;;) {
        wake.wait(lock, [this] {
            return quitting || !wanted.isEmpty() || !toClose.empty() || removeStaging;
        });
        for (const int fd : std::exchange(toClose, {})) {
            lock.unlock();
            ::close(fd);
            lock.lock();
        }
        if (quitting || std::exchange(removeStaging, false)) {
            lock.unlock();
            deleteFile(staging);
            lock.lock();
        }
        if (quitting) {
            finished = true;
            wake.notify_all();
            return;
        }
        if (wanted.isEmpty()) continue;
        copying = std::exchange(wanted, {});
        made.clear();
        const unsigned started = generation;
        lock.unlock();
        // A song written to while it is copied is left to the advance's own copy.
        const FileStamp before = FileStamp::of(copying);
        // Written out here: the file system would otherwise write a long copy out when it is
        // renamed into place, and that rename is the advance's.
        QString why;
        const bool copied =
            before.size >= 0 && copyFile(copying, staging, &why, &quitting) && flushToDisk(staging);
        if (before.size >= 0 && !why.isEmpty() && !quitting)
            logPlayingWithoutCopy(copying, staging, why);
        const bool unchanged = copied && FileStamp::of(copying) == before;
        lock.lock();
        if (unchanged && generation == started) {
            made = copying;
            madeStamp = before;
        } else if (copied && generation != started) {
            removeStaging = true;
        }
        copying.clear();
    }
}
