// Loudness matching: the files of each player are measured in the background, each play gets
// the gain that brings it to its player's target ("LautheitEinzeltitel", "LautheitMusik"), and
// the strip of the playing title or song shows that gain.
#pragma once

#include "audio/loudnessmeter.h"
#include "mixing/loudnesscache.h"

#include <QDateTime>
#include <QObject>
#include <QTimer>

#include <array>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class MediaPlayer;
class Panel;
class QLabel;
class TfrmMusik;
struct Options;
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

    // Reads the cache in the program folder on a thread of its own and follows frm.options from
    // now on; files are measured and matched once the cache is read.
    explicit LoudnessMatching(TfrmMusik& frm);
    // Writes what was measured since the last save.
    ~LoudnessMatching() override;

    LoudnessMeter& meter() { return *measurer; }
    // True once the cache has been read (or given up); files are measured from then on.
    bool cacheReady() const { return cacheLoaded; }

private:
    // One player with its target and its running play.
    struct Side {
        MediaPlayer* player = nullptr;
        std::optional<double> Options::*target = nullptr;
        std::optional<double> followedTarget;
        bool playing = false;
        QString source;
        QDateTime started;         // tells the running play's end from a superseded one's
        double fileGain = 0;       // what the player holds for its open file
        QLabel* shownOn = nullptr; // the gain label on the running play's strip
    };

    void addStripLabels();
    // Measures a slot's file once chosen and a list's songs as they come.
    void watchChoices();
    // The gain of `source` on `side`: nothing while matching is off or the file unmeasured.
    std::optional<double> gainFor(const Side& side, const QString& source) const;
    void measureFilesOf(const Side& side);
    void measure(const QString& path, bool urgent = false);
    void started(Side& side, const PlayInfo& info);
    void ended(Side& side, const PlayInfo& info);
    void cacheRead(const LoudnessCache& read);
    void measured(const QString& path, const FileStamp& stamp, const Loudness& loudness);
    void failed(const QString& path, const FileStamp& stamp, const QString& cause);
    void optionsChanged();
    // The running play's gain and strip text, ramped to what target and measurement say.
    void follow(Side& side);
    QLabel* labelFor(const QString& caption) const;
    void saveCache();

    TfrmMusik& frm;
    LoudnessCache cache;
    bool cacheLoaded = false;
    // Tells the thread that reads the cache whether this object is still there to take it.
    struct Reading;
    std::shared_ptr<Reading> reading;
    LoudnessMeter* measurer;
    QTimer saveTimer;
    bool saveFailed = false;
    std::array<Side, 2> sides;
    // Files that could not be measured, as they were then: not tried again until they change.
    QHash<QString, FileStamp> unmeasurable;
    // The caption of each slot and list, and the gain label on its strip.
    std::vector<std::pair<const QLabel*, QLabel*>> strips;
};
