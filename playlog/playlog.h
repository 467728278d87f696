// The play log: listens to both players and adds a row to the day's CSV file in the program
// folder for every title and song that sounded, when it ends, and for what plays when the
// window closes. Rows are written on a thread of their own, so a slow disk never holds up
// the music; a write that fails is told once per session in a notice.
#pragma once

#include "platform/latestwriter.h"
#include "platform/postback.h"
#include "playlog/playlogrow.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include <deque>
#include <functional>

class MediaPlayer;
struct PlayInfo;

class PlayLog : public QObject {
    Q_OBJECT
public:
    // `folder` ends in a separator; the day files are created there.
    PlayLog(const QString& folder, MediaPlayer* singles, MediaPlayer* music, QObject* parent);
    // Writes every row handed over before it returns, waiting at most endWaitMs for a disk that
    // hangs; what is left is then written while the process lives.
    ~PlayLog() override;
    static constexpr int endWaitMs = 2000;

    // Off: nothing more is logged, and what plays now is not logged either.
    void setEnabled(bool on);
    bool isEnabled() const { return enabled; }
    // The program's clock for Beginn, Ende and the day file; default: the system's time. How
    // long a row lasted never comes from it: at the night the clocks go back, Ende may read
    // before Beginn while Dauer is what sounded.
    void setClock(std::function<QDateTime()> now);
    // Adds the rows of what plays now, as if it ended here; for the window's close.
    void logPlaying();
    // Adds the row of a play, also one that an earlier run could not log itself (it died
    // while the play sounded); nothing while the log is off.
    void addRow(const QString& player, const QString& file, const QDateTime& begin,
                const QDateTime& end, int heardMs);
    // Blocks until every row handed over is on the disk or has failed, at most `ms` when not
    // negative; false when the disk did not answer in that time.
    bool waitUntilWritten(int ms = -1);

private:
    struct Play {
        QDateTime begin;
        QElapsedTimer since; // steady: the wall clock may step (time change, NTP) meanwhile
        QString player;
        QString file;
    };
    void started(int player, const PlayInfo& info);
    void ended(int player, const PlayInfo& info);
    void add(const Play& play, int heardMs);
    void writeFailed(const QString& message);

    QString folder;
    MediaPlayer* players[2];
    // Plays that started and have not ended, oldest first; each end belongs to the oldest.
    std::deque<Play> running[2];
    bool enabled = true;
    bool failureShown = false;
    std::function<QDateTime()> clock;
    LatestWriter writer{"Protokoll"};
    PostBack<PlayLog> back; // for the writer's failures
};
