// Ducking: while a single title sounds, the continuous player is lowered by the setting
// "Absenken", so the background music steps aside for a jingle. It listens to both players'
// play events; neither player knows of the other or of it.
#pragma once

#include <QDateTime>
#include <QObject>

class MediaPlayer;
class TfrmMusik;
struct PlayInfo;

class Ducking : public QObject {
    Q_OBJECT
public:
    // Down this fast when a title starts, so the first note of a fanfare is already clear;
    // up slowly after it, so the music returns without a jump.
    static constexpr int downMs = 300;
    static constexpr int upMs = 1000;

    // Follows frm.options.duckDb from now on.
    explicit Ducking(TfrmMusik& frm);

private:
    void titleStarted(const PlayInfo& info);
    void titleEnded(const PlayInfo& info);
    // Brings the continuous player to the gain that the title and the setting call for.
    void apply();

    TfrmMusik& frm;
    MediaPlayer* music;
    bool titleSounds = false;
    QDateTime titleStart; // tells the sounding title's end from a superseded one's
    double appliedDb = 0;
};
