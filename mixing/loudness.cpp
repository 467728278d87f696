// Loudness matching: when files are measured, which gain each play gets, and the strip text.
#include "mixing/loudness.h"

#include "audio/mediaplayer.h"
#include "platform/log.h"
#include "platform/postback.h"
#include "platform/threads.h"

#include <algorithm>
#include <cmath>

namespace {
// Headroom for the peaks that a converter between samples may still make.
constexpr double peakCeilingDb = -1.0;
// The cache is written soon after the last file of a batch, and now and then during a long one.
constexpr int saveDelayMs = 1000;
constexpr int batchSaveMs = 30000;
} // namespace

double matchingGain(double targetLufs, const Loudness& loudness) {
    if (!std::isfinite(targetLufs) || !std::isfinite(loudness.integratedLufs) ||
        !LoudnessCache::plausible(loudness))
        return 0;
    const double gain = std::min({targetLufs - loudness.integratedLufs,
                                  peakCeilingDb - loudness.truePeakDb, maxMatchingGainDb});
    return std::isfinite(gain) ? gain : 0;
}

QString gainText(double db) {
    const long whole = std::lround(db);
    if (whole == 0) return QStringLiteral("0 dB");
    return (whole < 0 ? QStringLiteral("\u2212") : QStringLiteral("+")) +
           QString::number(std::labs(whole)) + QStringLiteral(" dB");
}

LoudnessMatching::LoudnessMatching(const QString& folder, MediaPlayer* titles, MediaPlayer* music,
                                   QObject* parent)
    : QObject(parent), cache(folder + "lautheit.dat", {}), measurer(new LoudnessMeter(this)) {
    sides[Titles].player = titles;
    sides[Music].player = music;

    for (Side& side : sides) {
        // Open asks for the gain, so a file measured before plays at it from its first sample.
        side.player->setFileGainLookup([this, &side](const QString& source) {
            side.fileGain = gainFor(side, source).value_or(0);
            return side.fileGain;
        });
        connect(side.player, &MediaPlayer::playStarted, this,
                [this, &side](const PlayInfo& info) { started(side, info); });
        connect(side.player, &MediaPlayer::playEnded, this,
                [this, &side](const PlayInfo& info) { ended(side, info); });
    }
    connect(measurer, &LoudnessMeter::measured, this, &LoudnessMatching::measured);
    connect(measurer, &LoudnessMeter::failed, this, &LoudnessMatching::failed);

    saveTimer.setSingleShot(true);
    connect(&saveTimer, &QTimer::timeout, this, &LoudnessMatching::saveCache);
    // A slow disk or a huge file must not hold up the window; until the cache is read, plays
    // keep their gain and nothing is measured, so nothing is measured twice.
    startThread("Lautheit lesen", [back = PostBack(this), file = folder + "lautheit.dat"] {
        auto read = std::make_shared<const LoudnessCache>(file);
        back.post([read](LoudnessMatching& owner) { owner.cacheRead(*read); });
    });
}

void LoudnessMatching::cacheRead(const LoudnessCache& read) {
    cache.merge(read);
    cacheLoaded = true;
    for (Side& side : sides) {
        measureFilesOf(side);
        follow(side);
    }
    if (cache.changed()) saveTimer.start(saveDelayMs);
}

LoudnessMatching::~LoudnessMatching() {
    saveCache();
}

void LoudnessMatching::setTargets(std::optional<double> titles, std::optional<double> music) {
    setTarget(sides[Titles], titles);
    setTarget(sides[Music], music);
}

void LoudnessMatching::setTarget(Side& side, std::optional<double> target) {
    if (target == side.target) return;
    side.target = target;
    measureFilesOf(side);
    follow(side);
}

void LoudnessMatching::setFiles(Player player, std::function<QStringList()> files) {
    sides[player].files = std::move(files);
}

void LoudnessMatching::offer(Player player, const QStringList& paths) {
    if (!sides[player].target) return;
    for (const QString& path : paths)
        measure(path);
}

std::optional<double> LoudnessMatching::gainFor(const Side& side, const QString& source) const {
    if (!side.target) return std::nullopt;
    const std::optional<Loudness> loudness = cache.find(source);
    if (!loudness) return std::nullopt;
    return matchingGain(*side.target, *loudness);
}

void LoudnessMatching::measureFilesOf(const Side& side) {
    if (!side.target || !side.files) return;
    for (const QString& path : side.files())
        measure(path);
}

void LoudnessMatching::measure(const QString& path, bool urgent) {
    if (!cacheLoaded) return;
    const FileStamp stamp = FileStamp::of(path);
    // A missing file is the players' to report; an entry like the lists' first line is none.
    if (stamp.size < 0 || cache.find(path, stamp)) return;
    const auto failure = unmeasurable.constFind(path);
    if (failure != unmeasurable.constEnd() && *failure == stamp) return;
    measurer->request(path, urgent);
}

void LoudnessMatching::started(Side& side, const PlayInfo& info) {
    // A play that superseded another under another caption leaves no gain on the old strip.
    if (side.playing && side.caption != info.caption) emit gainShown(side.caption, {});
    side.playing = true;
    side.source = info.source;
    side.caption = info.caption;
    side.started = info.started;
    follow(side);
}

void LoudnessMatching::ended(Side& side, const PlayInfo& info) {
    if (!side.playing || info.started != side.started) return;
    side.playing = false;
    emit gainShown(side.caption, {});
}

void LoudnessMatching::measured(const QString& path, const FileStamp& stamp,
                                const Loudness& loudness) {
    qCDebug(lcMixing) << "gemessen:" << path << loudness.integratedLufs << "LUFS"
                      << loudness.truePeakDb << "dBTP";
    // Kept out of the cache, and not measured again and again while it plays.
    if (!LoudnessCache::plausible(loudness))
        return failed(path, stamp, QString::fromUtf8("unmögliche Messwerte"));
    cache.store(path, stamp, loudness);
    if (measurer->idle())
        saveTimer.start(saveDelayMs);
    else if (!saveTimer.isActive())
        saveTimer.start(batchSaveMs);
    for (Side& side : sides)
        if (side.playing && side.source == path) follow(side);
}

void LoudnessMatching::failed(const QString& path, const FileStamp& stamp, const QString& cause) {
    unmeasurable.insert(path, stamp);
    // A file that is gone is the players' to report when it is due.
    if (stamp.size >= 0)
        qCWarning(lcMixing) << "Lautheit nicht messbar, spielt ohne Angleichung:" << path << cause;
}

void LoudnessMatching::follow(Side& side) {
    if (!side.playing) return;
    const std::optional<double> gain = gainFor(side, side.source);
    // An unmeasured file keeps what it has until its measurement is in.
    if (side.target && !gain) measure(side.source, true);
    const double wanted = gain.value_or(side.target ? side.fileGain : 0.0);
    if (wanted != side.fileGain) {
        side.player->setFileGain(wanted, rampMs);
        side.fileGain = wanted;
    }
    emit gainShown(side.caption, gain ? gainText(*gain) : QString());
}

void LoudnessMatching::saveCache() {
    saveTimer.stop();
    // Unread, the file holds more than this run knows: it stays as it is.
    if (!cacheLoaded) return;
    QString cause;
    if (cache.save(cause) || saveFailed) return;
    // Said once: without its cache the program measures again next time, and nothing worse.
    saveFailed = true;
    qCWarning(lcMixing) << "Lautheitsdatei nicht gespeichert:" << cause;
}
