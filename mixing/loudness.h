// Loudness matching: the files of each player are measured in the background, each play gets
// the gain that brings it to its player's target, and the gain is told for the strip of the
// playing title or song. It is given the two players, never the window.
#pragma once

#include "audio/loudnessmeter.h"
#include "mixing/loudnesscache.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <array>
#include <functional>
#include <memory>
#include <optional>

class MediaPlayer;
struct PlayInfo;

// The most a quiet file is raised: beyond it, its noise and hiss would be raised with it.
constexpr double maxMatchingGainDb = 12;
// The gain in dB that brings `loudness` to `targetLufs`, lowered where needed so that the
// true peak stays at or below -1 dBTP, and never above maxMatchingGainDb. 0 for a silent file or a
// loudness no real file has.
double matchingGain(double targetLufs, const Loudness& loudness);
// A gain as the strip shows it: whole dB with a real minus sign, "−6 dB", "+3 dB", "0 dB".
QString gainText(double db);

class LoudnessMatching : public QObject {
    Q_OBJECT
public:
    // A measurement that arrives while its file plays is ramped in over this time.
    static constexpr int rampMs = 1000;
    // The two players, in the order the constructor takes them.
    enum Player { Titles, Music };

    // Matches the plays of `titles` and `music`, off until setTargets. The cache "lautheit.dat"
    // in `folder` (ending in a separator) is read on a thread of its own; files are measured
    // once it is read.
    LoudnessMatching(const QString& folder, MediaPlayer* titles, MediaPlayer* music,
                     QObject* parent);
    // Writes what was measured since the last save.
    ~LoudnessMatching() override;

    // Each player's target in LUFS, none: not matched. A change is followed at once: the
    // player's files are measured and its running play ramps to the new gain.
    void setTargets(std::optional<double> titles, std::optional<double> music);
    // The files `player` may play: measured when its target is set and once the cache is read.
    void setFiles(Player player, std::function<QStringList()> files);
    // Files just chosen or added for `player`: measured now while its target is set.
    void offer(Player player, const QStringList& paths);

    LoudnessMeter& meter() { return *measurer; }
    // True once the cache has been read (or given up); files are measured from then on.
    bool cacheReady() const { return cacheLoaded; }

signals:
    // The gain of the running play with this caption, as its strip shows it; empty: nothing to
    // show (matching off, the file unmeasured, or the play over).
    void gainShown(const QString& caption, const QString& text);

private:
    // One player with its target and its running play.
    struct Side {
        MediaPlayer* player = nullptr;
        std::optional<double> target;
        std::function<QStringList()> files;
        bool playing = false;
        QString source;
        QString caption;
        QDateTime started;   // tells the running play's end from a superseded one's
        double fileGain = 0; // what the player holds for its open file
    };

    void setTarget(Side& side, std::optional<double> target);
    // The gain of `source` on `side`: nothing while matching is off or the file unmeasured.
    std::optional<double> gainFor(const Side& side, const QString& source) const;
    void measureFilesOf(const Side& side);
    void measure(const QString& path, bool urgent = false);
    void started(Side& side, const PlayInfo& info);
    void ended(Side& side, const PlayInfo& info);
    void cacheRead(const LoudnessCache& read);
    void measured(const QString& path, const FileStamp& stamp, const Loudness& loudness);
    void failed(const QString& path, const FileStamp& stamp, const QString& cause);
    // The running play's gain and strip text, ramped to what target and measurement say.
    void follow(Side& side);
    void saveCache();

    LoudnessCache cache;
    bool cacheLoaded = false;
    LoudnessMeter* measurer;
    QTimer saveTimer;
    bool saveFailed = false;
    std::array<Side, 2> sides;
    // Files that could not be measured, as they were then: not tried again until they change.
    QHash<QString, FileStamp> unmeasurable;
};
