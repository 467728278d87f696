// The loudness cache file: a header line, then one line per file with its size, modification
// time, integrated loudness, true peak and path, tab-separated, the path last and in UTF-8.
#include "platform/loudnesscache.h"

#include "platform/log.h"

#include <QFile>
#include <QSaveFile>

#include <cmath>

namespace {
const QByteArray header = "Hufklang Lautheit 1";

QByteArray numberText(double value) {
    return std::isfinite(value) ? QByteArray::number(value, 'f', 3) : QByteArray("-inf");
}

std::optional<double> numberOf(const QByteArray& text) {
    if (text == "-inf") return -HUGE_VAL;
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !std::isfinite(value)) return std::nullopt;
    return value;
}
} // namespace

LoudnessCache::LoudnessCache(QString path) : file(std::move(path)) {
    QFile in(file);
    if (!in.exists()) return;
    if (!in.open(QIODevice::ReadOnly)) {
        qCWarning(lcMixing) << "Lautheitsdatei nicht lesbar, Dateien werden neu gemessen:" << file;
        return;
    }
    const QList<QByteArray> lines = in.readAll().split('\n');
    if (lines.first() != header) {
        qCWarning(lcMixing) << "Lautheitsdatei beschädigt, Dateien werden neu gemessen:" << file;
        dirty = true;
        return;
    }
    int damaged = 0;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray& line = lines[i];
        if (line.isEmpty()) continue;
        // Four numbers, then the path: the rest of the line, tabs and all.
        QList<QByteArray> fields;
        qsizetype from = 0;
        for (int n = 0; n < 4 && from <= line.size(); ++n) {
            qsizetype tab = line.indexOf('\t', from);
            if (tab < 0) tab = line.size();
            fields << line.mid(from, tab - from);
            from = tab + 1;
        }
        const QString path = QString::fromUtf8(line.mid(from));
        bool sizeOk = false, timeOk = false;
        Entry e;
        e.stamp.size = fields.value(0).toLongLong(&sizeOk);
        e.stamp.modifiedMs = fields.value(1).toLongLong(&timeOk);
        const std::optional<double> integrated = numberOf(fields.value(2));
        const std::optional<double> peak = numberOf(fields.value(3));
        if (!sizeOk || !timeOk || e.stamp.size < 0 || !integrated || !peak || path.isEmpty()) {
            ++damaged;
            continue;
        }
        e.loudness = {*integrated, *peak};
        entries.insert(path, e);
    }
    if (damaged > 0) {
        qCWarning(lcMixing) << "Lautheitsdatei:" << damaged
                            << "beschädigte Zeilen übergangen, sie werden neu gemessen";
        dirty = true;
    }
}

std::optional<Loudness> LoudnessCache::find(const QString& path) const {
    return find(path, FileStamp::of(path));
}

std::optional<Loudness> LoudnessCache::find(const QString& path, const FileStamp& stamp) const {
    const auto it = entries.constFind(path);
    if (it == entries.constEnd() || !(it->stamp == stamp)) return std::nullopt;
    return it->loudness;
}

void LoudnessCache::store(const QString& path, const FileStamp& stamp, const Loudness& loudness) {
    // A path with a line break would break the file's lines; such a file is measured per run.
    if (path.contains('\n') || stamp.size < 0) return;
    entries.insert(path, {stamp, loudness});
    dirty = true;
}

bool LoudnessCache::save(QString& cause) {
    if (!dirty) return true;
    QByteArray out = header + '\n';
    for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
        const Entry& e = it.value();
        out += QByteArray::number(e.stamp.size) + '\t' + QByteArray::number(e.stamp.modifiedMs) +
               '\t' + numberText(e.loudness.integratedLufs) + '\t' +
               numberText(e.loudness.truePeakDb) + '\t' + it.key().toUtf8() + '\n';
    }
    if (!writeFileAtomically(file, out, cause)) return false;
    dirty = false;
    return true;
}

bool writeFileAtomically(const QString& path, const QByteArray& bytes, QString& cause) {
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit()) {
        cause = QStringLiteral("%1 kann nicht geschrieben werden: %2").arg(path, out.errorString());
        return false;
    }
    return true;
}
