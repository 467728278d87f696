// Playlist commands: restore at start, editing, save and load, drag and drop.
#include "app/musik.h"

void TfrmMusik::restoreLists() {}
void TfrmMusik::PlayListerstellen1Click(QObject*) {}
void TfrmMusik::andiePlayListanfgen1Click(QObject*) {}
void TfrmMusik::SongausPlayListelschen1Click(QObject*) {}
void TfrmMusik::mischenClick(QObject*) {}
void TfrmMusik::Listspeichernunter1Click(QObject*) {}
void TfrmMusik::Listeladen1Click(QObject*) {}
void TfrmMusik::PausenMusikladen1Click(QObject*) {}
void TfrmMusik::anPlayList2anfgenClick(QObject*) {}
void TfrmMusik::SongausPlayListloeschen1Click(QObject*) {}
void TfrmMusik::Playlistmischen1Click(QObject*) {}
void TfrmMusik::Listespeichernunter1Click(QObject*) {}
void TfrmMusik::Listeladen2Click(QObject*) {}
void TfrmMusik::ListBox1StartDrag(QObject*) {}
void TfrmMusik::ListBox1DragOver(QObject*, QObject*, const QPoint&, bool&) {}
void TfrmMusik::ListBox1DragDrop(QObject*, QObject*, const QPoint&) {}
void TfrmMusik::ListBox2StartDrag(QObject*) {}
void TfrmMusik::ListBox2DragOver(QObject*, QObject*, const QPoint&, bool&) {}
void TfrmMusik::ListBox2DragDrop(QObject*, QObject*, const QPoint&) {}
QString TfrmMusik::SpielZeit1(int count) const { return QString::number(count) + " Songs"; }
