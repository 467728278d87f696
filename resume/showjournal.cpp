// The journal's entries from the view of the show and the players' plays, and its writer
// thread, which keeps only the newest entry waiting: an entry that is overtaken before it was
// written is not needed any more.
#include "resume/showjournal.h"

#include "audio/mediaplayer.h"
#include "commands/showview.h"
#include "platform/exception.h"
#include "platform/files.h"
#include "platform/log.h"
#include "platform/safewrite.h"

#include <QTimer>

#include <condition_variable>
#include <mutex>
#include <thread>

struct ShowJournal::Writer {
    std::mutex mutex;
    std::condition_variable changed;
    std::optional<QByteArray> waiting;
    bool busy = false;
    bool quit = false;
    bool failureLogged = false; // writer thread only
    std::thread thread;

    void run(const QString& path) {
        std::unique_lock lock(mutex);
        while (true) {
            changed.wait(lock, [this] { return quit || waiting; });
            if (!waiting) return;
            const QByteArray bytes = std::move(*waiting);
            waiting.reset();
            busy = true;
            lock.unlock();
            write(path, bytes);
            lock.lock();
            busy = false;
            changed.notify_all();
        }
    }

    // Replaced whole, flushed, then renamed: a crash or a power cut mid-write leaves the entry
    // before, and the checksum catches a file system that lost the order of the two.
    void write(const QString& path, const QByteArray& bytes) {
        try {
            writeFileSafely(
                path, bytes,
                QString::fromUtf8("Das Journal %1 kann nicht geschrieben werden").arg(path));
            failureLogged = false;
        } catch (const Exception& e) {
            if (!failureLogged)
                qCWarning(lcPlayer).noquote() << e.message()
                                              << "- nach einem Absturz kann "
                                                 "die Musik nicht fortgesetzt werden";
            failureLogged = true;
        }
    }

    void hand(QByteArray bytes) {
        {
            std::lock_guard lock(mutex);
            waiting = std::move(bytes);
        }
        changed.notify_all();
    }
};

ShowJournal::ShowJournal(const QString& folder, MediaPlayer* singles, MediaPlayer* music,
                         ShowView* view, std::function<QString(int)> listFile, QObject* parent)
    : QObject(parent), path(folder + fileName), singles(singles), music(music), view(view),
      listFile(std::move(listFile)), soon(new QTimer(this)), tick(new QTimer(this)),
      writer(std::make_unique<Writer>()) {
    setObjectName(QStringLiteral("showJournal"));
    readLastRun();
    writer->thread = std::thread([w = writer.get(), p = path] { w->run(p); });

    // After the view of the show has gathered the same moment's notices.
    soon->setSingleShot(true);
    soon->setInterval(0);
    connect(soon, &QTimer::timeout, this, &ShowJournal::note);
    connect(view, &ShowView::changed, this, &ShowJournal::note);
    connect(singles, &MediaPlayer::playStarted, this,
            [this](const PlayInfo& info) { started(singlePlay, info); });
    connect(singles, &MediaPlayer::playEnded, this,
            [this](const PlayInfo& info) { ended(singlePlay, info); });
    connect(music, &MediaPlayer::playStarted, this,
            [this](const PlayInfo& info) { started(musicPlay, info); });
    connect(music, &MediaPlayer::playEnded, this,
            [this](const PlayInfo& info) { ended(musicPlay, info); });
    tick->setInterval(intervalMs);
    connect(tick, &QTimer::timeout, this, [this] {
        if (singlePlay || musicPlay) note();
    });
    tick->start();
    // This run has begun and has not ended cleanly yet.
    note();
}

ShowJournal::~ShowJournal() {
    endCleanly();
    bool idle = false;
    {
        std::lock_guard lock(writer->mutex);
        writer->quit = true;
        idle = !writer->busy;
    }
    writer->changed.notify_all();
    if (idle) {
        writer->thread.join();
        return;
    }
    // A write hangs on the disk: the program must still end; the thread ends with the process.
    writer->thread.detach();
    (void)writer.release();
}

void ShowJournal::readLastRun() {
    QByteArray bytes;
    QString why;
    if (!pathExists(path)) return;
    if (!readRegularFile(path, bytes, &why, maxJournalBytes)) {
        qCWarning(lcPlayer).noquote()
            << "Journal" << path << "nicht gelesen, es gilt nicht:" << why;
        return;
    }
    std::optional<JournalEntry> entry = decodeJournal(bytes, why);
    if (!entry) {
        qCWarning(lcPlayer).noquote()
            << "Journal" << path << "ist beschädigt und gilt nicht:" << why;
        return;
    }
    if (entry->clean) return;
    qCWarning(lcPlayer).noquote() << "Das Programm endete zuletzt nicht sauber, letzter "
                                     "Eintrag im Journal:"
                                  << entry->writtenAt.toString(Qt::ISODateWithMs);
    lastRun = std::move(entry);
}

void ShowJournal::started(std::optional<Play>& play, const PlayInfo& info) {
    play = Play{info.source, info.caption, info.started, {}};
    play->since.start();
    soon->start();
}

void ShowJournal::ended(std::optional<Play>& play, const PlayInfo& info) {
    if (play && play->source == info.source && play->started == info.started) play.reset();
    soon->start();
}

JournalEntry ShowJournal::snapshot() const {
    const ShowState state = view->current();
    JournalEntry e;
    e.writtenAt = QDateTime::currentDateTime();
    e.volumeMusic = state.volumeMusic;
    e.volumeSingles = state.volumeSingles;
    if (state.music.list >= 0 && musicPlay) {
        e.list = state.music.list;
        e.listFile = listFile(e.list);
        e.listCaption = musicPlay->caption;
        e.index = state.music.index;
        e.song = musicPlay->source;
        e.positionMs = music->Position();
        e.songStarted = musicPlay->started;
        e.songHeardMs = int(musicPlay->since.elapsed());
        if (resumedAt.isValid() && e.song == resumedSong) e.resumedAt = resumedAt;
    }
    if (singlePlay) {
        e.single = singlePlay->caption;
        e.singleFile = singlePlay->source;
        e.singleStarted = singlePlay->started;
        e.singleHeardMs = int(singlePlay->since.elapsed());
    }
    return e;
}

void ShowJournal::note() {
    if (over || !view) return;
    writer->hand(encodeJournal(snapshot()));
}

void ShowJournal::resumed(const QString& song) {
    resumedAt = QDateTime::currentDateTime();
    resumedSong = song;
}

void ShowJournal::endCleanly() {
    if (over) return;
    over = true;
    JournalEntry e;
    e.clean = true;
    e.writtenAt = QDateTime::currentDateTime();
    if (view) {
        const ShowState state = view->current();
        e.volumeMusic = state.volumeMusic;
        e.volumeSingles = state.volumeSingles;
    }
    writer->hand(encodeJournal(e));
    if (!waitUntilWritten(endWaitMs))
        qCWarning(lcPlayer).noquote()
            << "Das Journal" << path << "wurde beim Beenden nicht rechtzeitig geschrieben";
}

bool ShowJournal::waitUntilWritten(int ms) {
    std::unique_lock lock(writer->mutex);
    const auto done = [this] { return !writer->waiting && !writer->busy; };
    if (ms < 0) {
        writer->changed.wait(lock, done);
        return true;
    }
    return writer->changed.wait_for(lock, std::chrono::milliseconds(ms), done);
}
