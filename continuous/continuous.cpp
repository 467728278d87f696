// The continuous player: starts, stop, double-clicks, notice, progress and volume.
#include "app/musik.h"

void TfrmMusik::btnMediaPlayer2StartClick(QObject*) {}
void TfrmMusik::btnMediaPlayer2PausenMusikStartClick(QObject*) {}
void TfrmMusik::btnMediaplayer2StopClick(QObject*) {}
void TfrmMusik::ListBox1DblClick(QObject*) {}
void TfrmMusik::ListBox2DblClick(QObject*) {}
void TfrmMusik::MediaPlayer2Notify(QObject*) {}
void TfrmMusik::Timer2Timer(QObject*) {}
void TfrmMusik::TrackBarPlayer2Change(QObject*) {}
