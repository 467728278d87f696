// The play log's listening on the GUI thread and its writer thread, which reads the tags and
// appends each row to the file of the day its title began.
#include "playlog/playlog.h"

#include "audio/mediaplayer.h"
#include "audio/tags.h"
#include "platform/application.h"
#include "platform/log.h"
#include "platform/notice.h"
#include "playlog/playlogfile.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

namespace {
// A row's tags on a folder that stalls: the row is written with the file's name instead.
constexpr int tagWaitMs = 1000;
} // namespace

struct PlayLog::Writer {
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<PlayLogRow> queue;
    bool busy = false; // a row taken from the queue is being written
    bool quit = false;
    // Called on the writer thread under `mutex`; cleared when the log goes, which a writer
    // that hangs on the disk may outlive.
    std::function<void(const QString&)> failed;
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
            const std::optional<QString> failure = write(folder, row);
            lock.lock();
            if (failure && failed) failed(*failure);
            busy = false;
            changed.notify_all();
        }
    }

    std::optional<QString> write(const QString& folder, PlayLogRow& row) {
        const Tags tags = readTagsWithin(row.file, tagWaitMs);
        row.title = tags.title;
        row.artist = tags.artist;
        row.composer = tags.composer;
        const QString path = folder + playLogFileName(row.begin.date());
        QString cause;
        if (appendToPlayLog(path, playLogLine(row), cause)) return std::nullopt;
        const QString message =
            QString::fromUtf8("Das Protokoll %1 kann nicht geschrieben werden: %2")
                .arg(path, cause);
        qCWarning(lcPlayLog).noquote() << message;
        return message;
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
    const bool written = waitUntilWritten(endWaitMs);
    {
        std::lock_guard lock(writer->mutex);
        writer->quit = true;
        writer->failed = nullptr;
    }
    writer->changed.notify_all();
    if (written) {
        writer->thread.join();
        return;
    }
    // A write hangs on the disk: the program must still end. The thread writes what is left
    // for as long as the process lives.
    qCWarning(lcPlayLog).noquote()
        << "Das Protokoll in" << folder << "wurde beim Beenden nicht rechtzeitig geschrieben";
    writer->thread.detach();
    (void)writer.release();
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

bool PlayLog::waitUntilWritten(int ms) {
    std::unique_lock lock(writer->mutex);
    const auto done = [this] { return writer->queue.empty() && !writer->busy; };
    if (ms < 0) {
        writer->changed.wait(lock, done);
        return true;
    }
    return writer->changed.wait_for(lock, std::chrono::milliseconds(ms), done);
}

void PlayLog::writeFailed(const QString& message) {
    if (failureShown) return;
    failureShown = true;
    // Told without waiting for OK: the operator's keys must still act.
    Notice::tell(QStringLiteral("MP3"), errorBoxText(message));
}
