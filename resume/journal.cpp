// The journal's text form: "key=value" lines, values percent-encoded so that any path fits on
// one line, and a last line with the SHA-256 of all before it, so that a torn or tampered file
// is told from a whole one.
#include "resume/journal.h"

#include <QCryptographicHash>
#include <QList>
#include <QMap>

#include <algorithm>

namespace {
constexpr char checksumKey[] = "pruefsumme";
constexpr int maxDays = 100 * 365; // any date within this of the epoch's far side is refused

QByteArray digestOf(const QByteArray& bytes) {
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

QByteArray timeText(const QDateTime& t) {
    return t.isValid() ? QByteArray::number(t.toMSecsSinceEpoch()) : QByteArray();
}

struct Reader {
    QMap<QByteArray, QByteArray> values;
    QString why;

    QString text(const char* key) const {
        return QString::fromUtf8(QByteArray::fromPercentEncoding(values.value(key)));
    }
    int number(const char* key, int min, int max) {
        bool ok = false;
        const int n = values.value(key).toInt(&ok);
        if (!ok || n < min || n > max) why = QString::fromUtf8("Wert von %1 ungültig").arg(key);
        return ok ? std::clamp(n, min, max) : min;
    }
    QDateTime time(const char* key) {
        const QByteArray v = values.value(key);
        if (v.isEmpty()) return {};
        bool ok = false;
        const qint64 ms = v.toLongLong(&ok);
        const qint64 limit = qint64(maxDays) * 86400000;
        if (!ok || ms < -limit || ms > limit) {
            why = QString::fromUtf8("Zeit %1 ungültig").arg(key);
            return {};
        }
        return QDateTime::fromMSecsSinceEpoch(ms);
    }
};
} // namespace

QByteArray encodeJournal(const JournalEntry& e) {
    QList<std::pair<const char*, QByteArray>> lines = {
        {"sauber", e.clean ? "1" : "0"},
        {"geschrieben", timeText(e.writtenAt)},
        {"liste", QByteArray::number(e.list)},
        {"listendatei", e.listFile.toUtf8()},
        {"listenname", e.listCaption.toUtf8()},
        {"index", QByteArray::number(e.index)},
        {"song", e.song.toUtf8()},
        {"position", QByteArray::number(e.positionMs)},
        {"songbeginn", timeText(e.songStarted)},
        {"songgehoert", QByteArray::number(e.songHeardMs)},
        {"lautstaerkemusik", QByteArray::number(e.volumeMusic)},
        {"lautstaerkeeinzeltitel", QByteArray::number(e.volumeSingles)},
        {"einzeltitel", e.single.toUtf8()},
        {"einzeltiteldatei", e.singleFile.toUtf8()},
        {"einzeltitelbeginn", timeText(e.singleStarted)},
        {"einzeltitelgehoert", QByteArray::number(e.singleHeardMs)},
        {"weiter", timeText(e.resumedAt)},
    };
    QByteArray body = "hufklang-journal 1\n";
    for (const auto& [key, value] : lines)
        body += QByteArray(key) + '=' + value.toPercentEncoding() + '\n';
    return body + checksumKey + '=' + digestOf(body) + '\n';
}

std::optional<JournalEntry> decodeJournal(const QByteArray& bytes, QString& why) {
    if (bytes.isEmpty()) {
        why = QString::fromUtf8("leer");
        return {};
    }
    if (bytes.size() > maxJournalBytes) {
        why = QString::fromUtf8("zu groß (%1 Bytes)").arg(bytes.size());
        return {};
    }
    const QByteArray marker = QByteArray(checksumKey) + '=';
    const qsizetype at = bytes.lastIndexOf("\n" + marker);
    if (!bytes.startsWith("hufklang-journal 1\n") || at < 0 || !bytes.endsWith('\n')) {
        why = QString::fromUtf8("unvollständig oder kein Journal");
        return {};
    }
    const QByteArray body = bytes.left(at + 1);
    if (bytes.mid(at + 1 + marker.size()).trimmed() != digestOf(body)) {
        why = QString::fromUtf8("Prüfsumme stimmt nicht");
        return {};
    }
    Reader r;
    const QList<QByteArray> lines = body.split('\n');
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype eq = lines[i].indexOf('=');
        if (eq > 0) r.values.insert(lines[i].left(eq), lines[i].mid(eq + 1));
    }
    JournalEntry e;
    e.clean = r.values.value("sauber") == "1";
    e.writtenAt = r.time("geschrieben");
    e.list = r.number("liste", -1, 1);
    e.listFile = r.text("listendatei");
    e.listCaption = r.text("listenname");
    e.index = r.number("index", -1, 10'000'000);
    e.song = r.text("song");
    e.positionMs = r.number("position", 0, 1'000'000'000);
    e.songStarted = r.time("songbeginn");
    e.songHeardMs = r.number("songgehoert", 0, 1'000'000'000);
    e.volumeMusic = r.number("lautstaerkemusik", 0, 1000);
    e.volumeSingles = r.number("lautstaerkeeinzeltitel", 0, 1000);
    e.single = r.text("einzeltitel");
    e.singleFile = r.text("einzeltiteldatei");
    e.singleStarted = r.time("einzeltitelbeginn");
    e.singleHeardMs = r.number("einzeltitelgehoert", 0, 1'000'000'000);
    e.resumedAt = r.time("weiter");
    if (!e.writtenAt.isValid() && r.why.isEmpty()) r.why = QString::fromUtf8("ohne Zeit");
    if (!r.why.isEmpty()) {
        why = r.why;
        return {};
    }
    return e;
}
