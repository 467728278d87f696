// Counting a drop log's lines per minute.
#include "net/droplog.h"

const DropLog::Words DropLog::osc = {
    "Weitere verworfene OSC-Nachrichten werden in dieser Minute nur gezählt",
    "%1 weitere OSC-Nachrichten verworfen",
    "%1 weitere OSC-Nachrichten verworfen",
};
const DropLog::Words DropLog::remote = {
    "Weitere Meldungen der Fernbedienung werden in dieser Minute nur gezählt",
    "%1 weitere Meldungen der Fernbedienung in der letzten Minute",
    "%1 weitere Meldungen der Fernbedienung",
};

DropLog::DropLog(const QLoggingCategory& (*c)(), const Words& w) : category(c), words(w) {}

DropLog::~DropLog() {
    if (counted > 0)
        qCWarning(category).noquote() << QString::fromUtf8(words.countedAtEnd).arg(counted);
}

void DropLog::tell(const QString& line) {
    if (!minute.isValid() || minute.elapsed() >= 60000) {
        if (counted > 0)
            qCWarning(category).noquote() << QString::fromUtf8(words.countedInMinute).arg(counted);
        counted = 0;
        minute.start();
        lines = 0;
    }
    if (lines < linesPerMinute) {
        ++lines;
        qCWarning(category).noquote() << line;
        if (lines == linesPerMinute)
            qCWarning(category).noquote() << QString::fromUtf8(words.onlyCounted);
    } else {
        ++counted;
    }
}
