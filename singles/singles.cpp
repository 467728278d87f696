// The four single-title slots: choose, start, stop, restart, progress, end and volume.
#include "app/musik.h"

void TfrmMusik::btnAuswahlEroeffnungClick(QObject*) {}
void TfrmMusik::btnAuswahlEinrittClick(QObject*) {}
void TfrmMusik::btnAuswahlSiegerClick(QObject*) {}
void TfrmMusik::btnAuswahlEhrenrundeClick(QObject*) {}
void TfrmMusik::btnPlayEroeffnungClick(QObject*) {}
void TfrmMusik::btnPlayEinrittClick(QObject*) {}
void TfrmMusik::btnPlaySiegerClick(QObject*) {}
void TfrmMusik::btnPlayEhrenrundeClick(QObject*) {}
void TfrmMusik::btnStopEroeffnungClick(QObject*) {}
void TfrmMusik::edtEroeffnungDblClick(QObject*) {}
void TfrmMusik::edtEinrittDblClick(QObject*) {}
void TfrmMusik::edtSieferfanfareDblClick(QObject*) {}
void TfrmMusik::edtEhrenrundeDblClick(QObject*) {}
void TfrmMusik::MediaPlayer1Notify(QObject*) {}
void TfrmMusik::Timer1Timer(QObject*) {}
void TfrmMusik::TrackBarPlayer1Change(QObject*) {}
