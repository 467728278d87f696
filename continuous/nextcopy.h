// The copy of the song that follows, made on a thread of its own while the song before plays:
// the advance then only renames it to "temp.mp3", so that copying a long song no longer delays
// the join. A song changed, replaced or not yet copied is copied at the advance as before.
#pragma once

#include "platform/files.h"

#include <QObject>
#include <QString>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

class NextCopy : public QObject {
public:
    // `staging` is the file the copy is made in.
    NextCopy(QString staging, QObject* parent);
    // Waits for a copy underway, then deletes the staging file.
    ~NextCopy() override;

    // Starts the copy of `song` unless it is made or underway already.
    void prepare(const QString& song);
    // Renames the finished copy of `song` to `to`; false when there is none to take.
    bool take(const QString& song, const QString& to);
    // Forgets any copy and deletes its file.
    void drop();

private:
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
    bool quitting = false;
    std::thread thread;
};
