// The log's rate limit: per area the first lines of each minute are written, the rest only
// counted and summed up once the minute is over, so that a flood of one kind (a refused
// connection's warning thousands of times a second) costs a few lines, not the evening's log.
#pragma once

#include <QByteArray>
#include <QList>

#include <map>

class LogRateLimit {
public:
    // Above the 20 of the network's own drop logs, whose summing-up line must still pass.
    static constexpr int linesPerMinute = 30;
    static constexpr qint64 minuteMs = 60000;

    enum class Verdict {
        Write,         // one of the area's first lines this minute
        WriteAndCount, // the last of them: from here on the area's lines are counted
        Count,         // counted only
    };
    // The line of `area` at `nowMs` (a steady clock).
    Verdict take(const QByteArray& area, qint64 nowMs);

    struct Held {
        QByteArray area;
        int lines = 0;      // counted, not written
        qint64 sinceMs = 0; // the minute's beginning
    };
    // The areas whose minute is over with lines counted, each told once; their count begins
    // anew.
    QList<Held> ended(qint64 nowMs);

private:
    struct Minute {
        qint64 beganMs = 0;
        int lines = 0;
    };
    std::map<QByteArray, Minute> areas;
    qint64 earliestEnd = -1; // no area counts before this; -1 while none counts
};
