// The play log's listening on the GUI thread and its writer thread, which reads the tags and
// appends each row to the file of the day its title began.
#include "playlog/playlog.h"

#include "audio/mediaplayer.h"
#include "audio/tags.h"
#include "platform/application.h"
#include "platform/log.h"
#include "platform/notice.h"
#include "playlog/playlogfile.h"

#include <condition_variable>
#include <mutex>
#include <thread>

struct PlayLog::Writer {
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<PlayLogRow> queue;
    bool busy = false; // a row taken from the queue is being written
    bool quit = false;
    std::function<void(const QString&)> failed; // called on the writer thread
    std::thread thread;

    void run(const QString& folder) {
        std::unique_lock lock(mutex);
        while (true) {
            changed.wait(lock, [this] { return quit || !queue.empty(); });
            if (queue.empty()) return;
            PlayLogRow row = std::move(queue.front());
            queue.pop_front();
            busy = true;
            lock.unlock();
            write(folder, row);
            lock.lock();
            busy = false;
            changed.notify_all();
        }
    }

    void write(const QString& folder, PlayLogRow& row) {
        const Tags tags = readTags(row.file);
        row.title = tags.title;
        row.artist = tags.artist;
        row.composer = tags.composer;
        const QString path = folder + playLogFileName(row.begin.date());
        QString cause;
        if (appendToPlayLog(path, playLogLine(row), cause)) return;
        const QString message =
            QString::fromUtf8("Das Protokoll %1 kann nicht geschrieben werden: %2")
                .arg(path, cause);
        qCWarning(lcPlayLog).noquote() << message;
        failed(message);
    }
};

PlayLog::PlayLog(const QString& folder, MediaPlayer* singles, MediaPlayer* music, QObject* parent)
    : QObject(parent), folder(folder), players{singles, music},
      clock([] { return QDateTime::currentDateTime(); }), writer(std::make_unique<Writer>()) {
    setObjectName(QStringLiteral("playLog"));
    for (int i = 0; i < 2; ++i) {
        connect(players[i], &MediaPlayer::playStarted, this,
                [this, i](const PlayInfo& info) { started(i, info); });
        connect(players[i], &MediaPlayer::playEnded, this,
                [this, i](const PlayInfo& info) { ended(i, info); });
    }
    writer->failed = [this](const QString& message) {
        QMetaObject::invokeMethod(
            this, [this, message] { writeFailed(message); }, Qt::QueuedConnection);
    };
    writer->thread = std::thread([w = writer.get(), folder] { w->run(folder); });
}

PlayLog::~PlayLog() {
    {
        std::lock_guard lock(writer->mutex);
        writer->quit = true;
    }
    writer->changed.notify_all();
    writer->thread.join();
}

void PlayLog::setEnabled(bool on) {
    enabled = on;
    if (!on)
        for (auto& plays : running)
            plays.clear();
}

void PlayLog::setClock(std::function<QDateTime()> now) {
    clock = std::move(now);
}

void PlayLog::started(int player, const PlayInfo& info) {
    if (!enabled) return;
    Play play{clock(), {}, info.caption, info.source};
    play.since.start();
    running[player].push_back(std::move(play));
}

void PlayLog::ended(int player, const PlayInfo& info) {
    if (running[player].empty()) return; // began while the log was off
    const Play play = running[player].front();
    running[player].pop_front();
    // What never sounded, a title that could not be played among it, is no row.
    if (info.heardMs > 0) add(play, info.heardMs);
}

void PlayLog::logPlaying() {
    for (int i = 0; i < 2; ++i) {
        auto& plays = running[i];
        while (!plays.empty()) {
            const Play play = plays.front();
            plays.pop_front();
            // Only the newest can still sound; an older one ended and its end is on its way.
            const bool sounding = plays.empty() && players[i]->DeviceID() != 0;
            const int heard = sounding ? players[i]->Position() : int(play.since.elapsed());
            if (heard > 0) add(play, heard);
        }
    }
}

void PlayLog::add(const Play& play, int heardMs) {
    addRow(play.player, play.file, play.begin, clock(), heardMs);
}

void PlayLog::addRow(const QString& player, const QString& file, const QDateTime& begin,
                     const QDateTime& end, int heardMs) {
    if (!enabled) return;
    PlayLogRow row;
    row.begin = begin;
    row.end = end;
    row.heardMs = heardMs;
    row.player = player;
    row.file = file;
    {
        std::lock_guard lock(writer->mutex);
        writer->queue.push_back(std::move(row));
    }
    writer->changed.notify_all();
}

void PlayLog::waitUntilWritten() {
    std::unique_lock lock(writer->mutex);
    writer->changed.wait(lock, [this] { return writer->queue.empty() && !writer->busy; });
}

void PlayLog::writeFailed(const QString& message) {
    if (failureShown) return;
    failureShown = true;
    // Told without waiting for OK: the operator's keys must still act.
    Notice::tell(QStringLiteral("MP3"), errorBoxText(message));
}
