// Ducking: while a single title sounds, the continuous player is lowered by the setting
// "Absenken", so the background music steps aside for a jingle. It listens to both players'
// play events; neither player knows of the other or of it.
#pragma once

#include <QDateTime>
#include <QObject>

class MediaPlayer;
struct PlayInfo;

class Ducking : public QObject {
    Q_OBJECT
public:
    // Down this fast when a title starts, so the first note of a fanfare is already clear;
    // up slowly after it, so the music returns without a jump.
    static constexpr int downMs = 300;
    static constexpr int upMs = 1000;

    // Lowers `music` while a play of `titles` sounds; off until setDepthDb.
    Ducking(MediaPlayer* titles, MediaPlayer* music, QObject* parent);
    // How far the music is lowered, dB (0: not at all); a change applies at once.
    void setDepthDb(int db);

private:
    void titleStarted(const PlayInfo& info);
    void titleEnded(const PlayInfo& info);
    // Brings the continuous player to the gain that the title and the setting call for.
    void apply();

    MediaPlayer* music;
    int depthDb = 0;
    bool titleSounds = false;
    QDateTime titleStart; // tells the sounding title's end from a superseded one's
    double appliedDb = 0;
};
