// The copy of the song that follows, made on a thread of its own while the song before plays:
// the advance then only renames it to "temp.mp3", so that copying a long song no longer delays
// the join. A song changed, replaced or not yet copied is copied at the advance as before.
#pragma once

#include "platform/files.h"

#include <QObject>
#include <QString>

#include <memory>

class NextCopy : public QObject {
public:
    // `staging` is the file the copy is made in.
    NextCopy(QString staging, QObject* parent);
    // Stops a copy underway and has the staging file deleted; waits a little for that, not for
    // a disk that stalls.
    ~NextCopy() override;

    // Starts the copy of `song` unless it is made or underway already.
    void prepare(const QString& song);
    // Renames the finished copy of `song` to `to`; false when there is none to take, or when
    // the rename does not end in time.
    bool take(const QString& song, const QString& to);
    // Forgets any copy and has its file deleted.
    void drop();

private:
    struct State;
    // Shared with the thread, which may outlive this object on a disk that stalls.
    std::shared_ptr<State> state;
};
