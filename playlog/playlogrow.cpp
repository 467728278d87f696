// The play log's line format.
#include "playlog/playlogrow.h"

#include <QStringList>

#include <algorithm>

namespace {
// A spreadsheet takes a cell that begins with one of these for a formula and runs it; the
// apostrophe before it makes the cell text.
bool looksLikeFormula(const QString& value) {
    static const QString starts = QStringLiteral("=+-@\t\r");
    return !value.isEmpty() && starts.contains(value.front());
}

QString field(QString value) {
    if (looksLikeFormula(value)) value.prepend(QLatin1Char('\''));
    if (!value.contains(QLatin1Char(';')) && !value.contains(QLatin1Char('"')) &&
        !value.contains(QLatin1Char('\n')) && !value.contains(QLatin1Char('\r')))
        return value;
    QString quoted = value;
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QByteArray line(const QStringList& fields) {
    QStringList out;
    for (const QString& f : fields)
        out << field(f);
    return out.join(QLatin1Char(';')).toUtf8() + "\r\n";
}
} // namespace

QByteArray playLogHead() {
    return "\xEF\xBB\xBF" + line({"Datum", "Beginn", "Ende", "Dauer", "Player", "Titel",
                                  "Interpret", "Komponist", "Datei"});
}

QByteArray playLogLine(const PlayLogRow& row) {
    const QString time = QStringLiteral("HH:mm:ss");
    return line({row.begin.toString(QStringLiteral("dd.MM.yyyy")), row.begin.toString(time),
                 row.end.toString(time), playLogDuration(row.heardMs), row.player, row.title,
                 row.artist, row.composer, row.file});
}

QString playLogDuration(int ms) {
    const int seconds = (std::max(ms, 0) + 500) / 1000;
    const QLatin1Char zero('0');
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600)
        .arg(seconds / 60 % 60, 2, 10, zero)
        .arg(seconds % 60, 2, 10, zero);
}

QString playLogFileName(const QDate& day) {
    return QStringLiteral("Protokoll %1.csv").arg(day.toString(QStringLiteral("yyyy-MM-dd")));
}
