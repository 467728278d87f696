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

namespace {
// Writer thread. Replaced whole, flushed, then renamed: a crash or a power cut mid-write leaves
// the entry before, and the checksum catches a file system that lost the order of the two.
// A failure is logged once until a write succeeds again.
void writeEntry(const QString& path, const QByteArray& bytes, bool& failureLogged) {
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
} // namespace

ShowJournal::ShowJournal(const QString& folder, MediaPlayer* singles, MediaPlayer* music,
                         ShowView* view, std::function<QString(int)> listFile, QObject* parent)
    : QObject(parent), path(folder + fileName), singles(singles), music(music), view(view),
      listFile(std::move(listFile)), soon(new QTimer(this)), tick(new QTimer(this)) {
    setObjectName(QStringLiteral("showJournal"));
    readLastRun();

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
    // A write that hangs on the disk is left to the writer: the program must still end.
    endCleanly();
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
    hand(encodeJournal(snapshot()));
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
    hand(encodeJournal(e));
    if (!waitUntilWritten(endWaitMs))
        qCWarning(lcPlayer).noquote()
            << "Das Journal" << path << "wurde beim Beenden nicht rechtzeitig geschrieben";
}

bool ShowJournal::waitUntilWritten(int ms) {
    return writer.waitUntilWritten(ms);
}

void ShowJournal::hand(QByteArray bytes) {
    // Only the newest entry is needed: one overtaken before it was written is dropped.
    writer.replace([path = path, bytes = std::move(bytes), failureLogged = failureLogged] {
        writeEntry(path, bytes, *failureLogged);
    });
}
