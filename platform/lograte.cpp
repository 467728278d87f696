// Counting each area's lines per minute.
#include "platform/lograte.h"

#include <algorithm>

LogRateLimit::Verdict LogRateLimit::take(const QByteArray& area, qint64 nowMs) {
    Minute& minute = areas[area];
    if (minute.lines == 0 || nowMs - minute.beganMs >= minuteMs) minute = Minute{nowMs, 0};
    ++minute.lines;
    if (minute.lines < linesPerMinute) return Verdict::Write;
    if (minute.lines == linesPerMinute) return Verdict::WriteAndCount;
    const qint64 end = minute.beganMs + minuteMs;
    earliestEnd = earliestEnd < 0 ? end : std::min(earliestEnd, end);
    return Verdict::Count;
}

QList<LogRateLimit::Held> LogRateLimit::ended(qint64 nowMs) {
    QList<Held> held;
    // Looked through only when some area's count may be due: most lines cost no walk.
    if (earliestEnd < 0 || nowMs < earliestEnd) return held;
    earliestEnd = -1;
    for (auto& [area, minute] : areas) {
        const int counted = minute.lines - linesPerMinute;
        if (counted <= 0) continue;
        if (nowMs - minute.beganMs >= minuteMs) {
            held.append(Held{area, counted, minute.beganMs});
            minute = Minute{};
        } else {
            const qint64 end = minute.beganMs + minuteMs;
            earliestEnd = earliestEnd < 0 ? end : std::min(earliestEnd, end);
        }
    }
    return held;
}
