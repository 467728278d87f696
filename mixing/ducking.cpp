// Ducking of the continuous player under a single title.
#include "mixing/ducking.h"

#include "audio/mediaplayer.h"
#include "platform/log.h"

Ducking::Ducking(MediaPlayer* titles, MediaPlayer* music, QObject* parent)
    : QObject(parent), music(music) {
    connect(titles, &MediaPlayer::playStarted, this, &Ducking::titleStarted);
    connect(titles, &MediaPlayer::playEnded, this, &Ducking::titleEnded);
}

void Ducking::setDepthDb(int db) {
    depthDb = db;
    apply();
}

void Ducking::titleStarted(const PlayInfo& info) {
    titleSounds = true;
    titleStart = info.started;
    apply();
}

void Ducking::titleEnded(const PlayInfo& info) {
    // The end of a play that a newer one replaced leaves the newer one ducking.
    if (info.started != titleStart) return;
    titleSounds = false;
    apply();
}

void Ducking::apply() {
    const double wanted = titleSounds ? -double(depthDb) : 0.0;
    if (wanted == appliedDb) return;
    const int rampMs = wanted < appliedDb ? downMs : upMs;
    qCDebug(lcMixing) << "Hintergrund" << wanted << "dB über" << rampMs << "ms";
    music->setDuckGain(wanted, rampMs);
    appliedDb = wanted;
}
