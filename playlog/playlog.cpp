// The play log's listening on the GUI thread and its writer thread, which reads the tags and
// appends each row to the file of the day its title began.
#include "playlog/playlog.h"

#include "audio/mediaplayer.h"
#include "audio/tags.h"
#include "platform/application.h"
#include "platform/log.h"
#include "platform/notice.h"
#include "playlog/playlogfile.h"

#include <optional>

namespace {
// A row's tags on a folder that stalls: the row is written with the file's name instead.
constexpr int tagWaitMs = 1000;

// Writer thread: reads the tags and appends the row; the failure's text, or none.
std::optional<QString> writeRow(const QString& folder, PlayLogRow& row) {
    const Tags tags = readTagsWithin(row.file, tagWaitMs);
    row.title = tags.title;
    row.artist = tags.artist;
    row.composer = tags.composer;
    const QString path = folder + playLogFileName(row.begin.date());
    QString cause;
    if (appendToPlayLog(path, playLogLine(row), cause)) return std::nullopt;
    const QString message =
        QString::fromUtf8("Das Protokoll %1 kann nicht geschrieben werden: %2").arg(path, cause);
    qCWarning(lcPlayLog).noquote() << message;
    return message;
}
} // namespace

PlayLog::PlayLog(const QString& folder, MediaPlayer* singles, MediaPlayer* music, QObject* parent)
    : QObject(parent), folder(folder), players{singles, music},
      clock([] { return QDateTime::currentDateTime(); }), back(this) {
    setObjectName(QStringLiteral("playLog"));
    for (int i = 0; i < 2; ++i) {
        connect(players[i], &MediaPlayer::playStarted, this,
                [this, i](const PlayInfo& info) { started(i, info); });
        connect(players[i], &MediaPlayer::playEnded, this,
                [this, i](const PlayInfo& info) { ended(i, info); });
    }
}

PlayLog::~PlayLog() {
    // A write that hangs on the disk must not keep the program from ending: the writer writes
    // what is left for as long as the process lives.
    if (!waitUntilWritten(endWaitMs))
        qCWarning(lcPlayLog).noquote()
            << "Das Protokoll in" << folder << "wurde beim Beenden nicht rechtzeitig geschrieben";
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
    // Every row reaches the file, in the order the plays ended.
    writer.append([folder = folder, row = std::move(row), back = back]() mutable {
        if (const std::optional<QString> failure = writeRow(folder, row))
            back.post([message = *failure](PlayLog& log) { log.writeFailed(message); });
    });
}

bool PlayLog::waitUntilWritten(int ms) {
    return writer.waitUntilWritten(ms);
}

void PlayLog::writeFailed(const QString& message) {
    if (failureShown) return;
    failureShown = true;
    // Told without waiting for OK: the operator's keys must still act.
    Notice::tell(QStringLiteral("MP3"), errorBoxText(message));
}
