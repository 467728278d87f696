// The lists and their files: restore at start, "Liste speichern unter", "Liste laden", and
// the working file that every change is written to.
#include "app/families.h"
#include "app/musik.h"
#include "platform/application.h"
#include "platform/exception.h"
#include "platform/files.h"
#include "playlists/listfile.h"
#include "playlists/playlist.h"

namespace {
Playlist playlistOf(TfrmMusik& frm, const ListRow& row, const ListRow& other) {
    return {row.list.in(frm),      row.count.in(frm), row.musicDialog.in(frm),
            &(frm.*row.pathField), row.workingName,   other.list.in(frm)};
}
} // namespace

Playlist backgroundList(TfrmMusik& frm) {
    return playlistOf(frm, listRows[0], listRows[1]);
}

Playlist breakList(TfrmMusik& frm) {
    return playlistOf(frm, listRows[1], listRows[0]);
}

void writeWorkingFile(const Playlist& p) {
    *p.pathField = Application::programFolder() + QString::fromLatin1(p.workingName);
    writeListFile(*p.pathField, p.list->entries());
}

void restoreList(TfrmMusik& frm, const Playlist& p) {
    // Only a missing file keeps the list as designed; a folder or a pipe there is refused.
    if (!pathExists(*p.pathField)) return;
    p.list->setEntries(readListFile(*p.pathField));
    p.countLabel->setText(frm.SpielZeit1(p.list->count()));
    if (p.list->count() > 0) p.list->selectIndex(0);
}

void saveListAs(TfrmMusik& frm, const Playlist& p) {
    if (!frm.SaveDialog1->Execute()) return;
    writeListFile(frm.SaveDialog1->FileName(), p.list->entries());
}

void loadList(TfrmMusik& frm, const Playlist& p) {
    if (!frm.OpenDialog1->Execute()) return;
    p.list->setEntries(readListFile(frm.OpenDialog1->FileName()));
    writeWorkingFile(p);
    p.countLabel->setText(frm.SpielZeit1(p.list->count()));
    if (p.list->count() > 0) p.list->selectIndex(0);
}

void TfrmMusik::restoreLists() {
    // A list file that cannot be read is shown, and the window still opens: the operator
    // must not stand without a player because of one list.
    for (const Playlist& p : {backgroundList(*this), breakList(*this)}) {
        try {
            restoreList(*this, p);
        } catch (const Exception& e) {
            Application::ShowException(e);
        }
    }
}

void TfrmMusik::Listspeichernunter1Click(QObject*) {
    saveListAs(*this, backgroundList(*this));
}
void TfrmMusik::Listespeichernunter1Click(QObject*) {
    saveListAs(*this, breakList(*this));
}
void TfrmMusik::Listeladen1Click(QObject*) {
    loadList(*this, backgroundList(*this));
}
void TfrmMusik::Listeladen2Click(QObject*) {
    loadList(*this, breakList(*this));
}
