// The editing commands of both lists: new list, append, delete song, shuffle. Each ends by
// writing the working file, so the file always holds what the list shows.
#include "app/musik.h"
#include "platform/exception.h"
#include "platform/pathbytes.h"
#include "playlists/playlist.h"
#include "playlists/shuffle.h"

void chooseSongs(TfrmMusik& frm, const Playlist& p, bool append) {
    if (!p.musicDialog->Execute()) return;
    // A list file holds one name per line: a name with a line break would come back as two.
    QStringList chosen, refused;
    for (const QString& file : p.musicDialog->Files())
        (hasLineBreak(file) ? refused : chosen) << file;
    if (chosen.isEmpty()) throw Exception(lineBreakRefusal(refused));
    if (append)
        p.list->addEntries(chosen);
    else
        p.list->setEntries(chosen);
    p.countLabel->setText(frm.SpielZeit1(p.list->count()));
    p.list->selectIndex(0);
    writeWorkingFile(p);
    if (!refused.isEmpty()) throw Exception(lineBreakRefusal(refused));
}

void deleteSong(TfrmMusik& frm, const Playlist& p) {
    // No question: the operator removes songs one after another during a show.
    if (const int selected = p.list->selectedIndex(); selected >= 0) p.list->removeEntry(selected);
    p.countLabel->setText(frm.SpielZeit1(p.list->count()));
    if (p.list->count() > 0) p.list->selectIndex(0);
    writeWorkingFile(p);
}

void shuffleList(const Playlist& p) {
    p.list->setEntries(shuffleEntries(p.list->entries()));
    if (p.list->count() > 0) p.list->selectIndex(0);
    writeWorkingFile(p);
}

void TfrmMusik::PlayListerstellen1Click(QObject*) {
    chooseSongs(*this, backgroundList(*this), false);
}
void TfrmMusik::PausenMusikladen1Click(QObject*) {
    chooseSongs(*this, breakList(*this), false);
}
void TfrmMusik::andiePlayListanfgen1Click(QObject*) {
    chooseSongs(*this, backgroundList(*this), true);
}
void TfrmMusik::anPlayList2anfgenClick(QObject*) {
    chooseSongs(*this, breakList(*this), true);
}
void TfrmMusik::SongausPlayListelschen1Click(QObject*) {
    deleteSong(*this, backgroundList(*this));
}
void TfrmMusik::SongausPlayListloeschen1Click(QObject*) {
    deleteSong(*this, breakList(*this));
}
void TfrmMusik::mischenClick(QObject*) {
    shuffleList(backgroundList(*this));
}
void TfrmMusik::Playlistmischen1Click(QObject*) {
    shuffleList(breakList(*this));
}
