// The loudness cache file: a header line, then one line per file with its size, modification
// time, integrated loudness, true peak and path, tab-separated, the path last and in UTF-8.
#include "mixing/loudnesscache.h"

#include "platform/exception.h"
#include "platform/files.h"
#include "platform/log.h"
#include "platform/safewrite.h"

#include <cerrno>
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

// Gone for good, as far as one can tell: not a file that merely cannot be read just now.
bool isGone(const QString& path) {
    if (FileStamp::of(path).size >= 0) return false;
    return !pathExists(path) && (errno == ENOENT || errno == ENOTDIR);
}
} // namespace

LoudnessCache::LoudnessCache(QString path) : file(std::move(path)) {
    if (!pathExists(file)) return;
    QByteArray contents;
    QString why;
    if (!readRegularFile(file, contents, &why, maxBytes)) {
        qCWarning(lcMixing) << "Lautheitsdatei nicht gelesen, Dateien werden neu gemessen:" << file
                            << why;
        // Written anew at the next save; a folder in its place stays one, as the save says.
        dirty = true;
        return;
    }
    parse(contents);
}

LoudnessCache::LoudnessCache(QString path, const QByteArray& contents) : file(std::move(path)) {
    parse(contents);
}

bool LoudnessCache::plausible(const Loudness& l) {
    // The meter gates below -70 LUFS and says -inf for a file silent throughout; a full-scale
    // square wave measures about +3 LUFS. Peaks beyond +30 dBTP come from no real file.
    const double lufs = l.integratedLufs, peak = l.truePeakDb;
    if (std::isnan(lufs) || std::isnan(peak) || peak > 30 || lufs > 10) return false;
    if (std::isinf(lufs)) return lufs < 0;
    return lufs >= -70 && std::isfinite(peak) && peak >= -200;
}

void LoudnessCache::parse(const QByteArray& contents) {
    if (contents.isEmpty()) return;
    const QList<QByteArray> lines = contents.split('\n');
    if (lines.first() != header) {
        qCWarning(lcMixing) << "Lautheitsdatei beschädigt, Dateien werden neu gemessen:" << file;
        dirty = true;
        return;
    }
    int damaged = 0, gone = 0;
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
        if (!sizeOk || !timeOk || e.stamp.size < 0 || !integrated || !peak || path.isEmpty() ||
            !plausible({*integrated, *peak})) {
            ++damaged;
            continue;
        }
        if (isGone(path)) {
            ++gone;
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
    if (gone > 0) {
        qCInfo(lcMixing) << "Lautheitsdatei:" << gone << "Einträge entfernter Dateien gelöscht";
        dirty = true;
    }
}

void LoudnessCache::merge(const LoudnessCache& other) {
    for (auto it = other.entries.cbegin(); it != other.entries.cend(); ++it)
        if (!entries.contains(it.key())) entries.insert(it.key(), it.value());
    dirty = dirty || other.dirty;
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
    if (path.contains('\n') || stamp.size < 0 || !plausible(loudness)) return;
    entries.insert(path, {stamp, loudness});
    dirty = true;
}

bool LoudnessCache::save(QString& cause) {
    if (!dirty) return true;
    // A pipe or a device in its place (a link to one among them) is left as it is: replacing
    // it would put a file where the system keeps its devices.
    if (pathExists(file) && !isRegularFile(file)) {
        cause =
            QString::fromUtf8("%1 kann nicht geschrieben werden: %2").arg(file, notRegularCause());
        return false;
    }
    QByteArray out = header + '\n';
    for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
        const Entry& e = it.value();
        out += QByteArray::number(e.stamp.size) + '\t' + QByteArray::number(e.stamp.modifiedMs) +
               '\t' + numberText(e.loudness.integratedLufs) + '\t' +
               numberText(e.loudness.truePeakDb) + '\t' + it.key().toUtf8() + '\n';
    }
    try {
        writeFileSafely(file, out, QString::fromUtf8("%1 kann nicht geschrieben werden").arg(file));
    } catch (const Exception& e) {
        cause = e.message();
        return false;
    }
    dirty = false;
    return true;
}
