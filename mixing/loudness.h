// Loudness matching: the files of each player are measured in the background, each play gets
// the gain that brings it to its player's target ("LautheitEinzeltitel", "LautheitMusik"), and
// the strip of the playing title or song shows that gain.
#pragma once

#include "platform/loudnesscache.h"
#include "platform/loudnessmeter.h"

#include <QDateTime>
#include <QObject>
#include <QTimer>

#include <array>
#include <optional>
#include <utility>
#include <vector>

class MediaPlayer;
class Panel;
class QLabel;
class TfrmMusik;
struct Options;
struct PlayInfo;

// The gain in dB that brings `loudness` to `targetLufs`, lowered where needed so that the
// true peak stays at or below -1 dBTP. 0 for a silent file.
double matchingGain(double targetLufs, const Loudness& loudness);
// A gain as the strip shows it: whole dB with a real minus sign, "−6 dB", "+3 dB", "0 dB".
QString gainText(double db);

class LoudnessMatching : public QObject {
    Q_OBJECT
public:
    // A measurement that arrives while its file plays is ramped in over this time.
    static constexpr int rampMs = 1000;

    // Reads the cache in the program folder and follows frm.options from now on.
    explicit LoudnessMatching(TfrmMusik& frm);
    // Writes what was measured since the last save.
    ~LoudnessMatching() override;

    LoudnessMeter& meter() { return *measurer; }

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
    void measured(const QString& path, const FileStamp& stamp, const Loudness& loudness);
    void failed(const QString& path, const FileStamp& stamp, const QString& cause);
    void optionsChanged();
    // The running play's gain and strip text, ramped to what target and measurement say.
    void follow(Side& side);
    QLabel* labelFor(const QString& caption) const;
    void saveCache();

    TfrmMusik& frm;
    LoudnessCache cache;
    LoudnessMeter* measurer;
    QTimer saveTimer;
    bool saveFailed = false;
    std::array<Side, 2> sides;
    // Files that could not be measured, as they were then: not tried again until they change.
    QHash<QString, FileStamp> unmeasurable;
    // The caption of each slot and list, and the gain label on its strip.
    std::vector<std::pair<const QLabel*, QLabel*>> strips;
};
