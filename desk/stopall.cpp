// Stopping both players at once, and the fade and outputs each player takes from the options.
#include "desk/stopall.h"

#include "app/musik.h"
#include "audio/mediaplayer.h"

void stopAll(TfrmMusik& frm) {
    frm.btnStopEroeffnungClick(&frm);
    frm.btnMediaplayer2StopClick(&frm);
}

namespace {
// A title replaced by another falls silent this fast whatever the fade on stop: titles fired
// one after another would otherwise sound together under the new one.
constexpr int replacedTitleFadeMs = 250;
} // namespace

void applyPlayerOptions(TfrmMusik& frm) {
    frm.MediaPlayer1->setStopFade(frm.options.fadeMs);
    frm.MediaPlayer1->setReplacedFade(replacedTitleFadeMs);
    frm.MediaPlayer2->setStopFade(frm.options.fadeMs);
    frm.MediaPlayer1->setOutputDevice(frm.options.outputSingles);
    frm.MediaPlayer2->setOutputDevice(frm.options.outputMusic);
}
