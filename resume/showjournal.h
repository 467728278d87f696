// Keeps the journal of the show in the program folder ("sendung.journal"): a new entry at
// every start, stop, song change and list command, every 5 seconds while something plays, and
// a clean one when the program ends in order. The GUI thread only hands over the entry; a
// thread of its own writes it, so a slow disk is never heard. At construction it reads what
// the last run left.
#pragma once

#include "platform/latestwriter.h"
#include "resume/journal.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class MediaPlayer;
class ShowView;
class QTimer;
struct PlayInfo;

class ShowJournal : public QObject {
    Q_OBJECT
public:
    // Under 5 s, so that with the timer's lateness and the output's latency the journal is
    // never more than 5 s behind what was heard.
    static constexpr int intervalMs = 4500;
    static constexpr const char* fileName = "sendung.journal";

    // `folder` ends in a separator. `listFile` gives the file list 0 or 1 was last restored
    // from or written to.
    ShowJournal(const QString& folder, MediaPlayer* singles, MediaPlayer* music, ShowView* view,
                std::function<QString(int list)> listFile, QObject* parent);
    // Writes the clean end unless endCleanly did, and waits for the writer as that does.
    ~ShowJournal() override;

    // The last entry of the run before, when that run did not end cleanly; a damaged journal
    // counts as none and is logged.
    const std::optional<JournalEntry>& uncleanEnd() const { return lastRun; }

    // Something the journal holds changed (a list command): a new entry now.
    void note();
    // "Weiter" continues `song`: the entries say so while it plays.
    void resumed(const QString& song);
    // The program ends in order: the clean entry is on the disk when this returns, and
    // nothing is journalled after it.
    void endCleanly();
    // Blocks until every entry handed over is on the disk or has failed, at most `ms` when not
    // negative; false when the disk did not answer in that time.
    bool waitUntilWritten(int ms = -1);
    // A clean end waits this long for a disk that hangs, then the program ends all the same.
    static constexpr int endWaitMs = 2000;

private:
    struct Play {
        QString source;
        QString caption;
        QDateTime started;
        QElapsedTimer since;
    };
    JournalEntry snapshot() const;
    void started(std::optional<Play>& play, const PlayInfo& info);
    void ended(std::optional<Play>& play, const PlayInfo& info);
    void readLastRun();
    void hand(QByteArray bytes);

    QString path;
    MediaPlayer* singles;
    MediaPlayer* music;
    QPointer<ShowView> view; // gone before this at the window's end
    std::function<QString(int)> listFile;
    std::optional<Play> singlePlay;
    std::optional<Play> musicPlay;
    QDateTime resumedAt;
    QString resumedSong;
    bool over = false;
    QTimer* soon;
    QTimer* tick;
    std::optional<JournalEntry> lastRun;
    LatestWriter writer{"Journal"};
    // The writer thread's alone: a failure is logged once until a write succeeds again.
    std::shared_ptr<bool> failureLogged = std::make_shared<bool>(false);
};
