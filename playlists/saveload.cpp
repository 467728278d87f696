// The lists and their files: restore at start, "Liste speichern unter", "Liste laden", and
// the working file that every change is written to.
#include "app/families.h"
#include "app/musik.h"
#include "platform/application.h"
#include "platform/exception.h"
#include "platform/files.h"
#include "playlists/listfile.h"
#include "playlists/playlist.h"

#include <future>
#include <optional>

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

namespace {
// A list's file at start: nothing where it is missing (the list stays as designed); a folder or
// a pipe there is refused. Any thread.
std::optional<QStringList> readAtStart(const QString& path) {
    if (!pathExists(path)) return std::nullopt;
    return readListFile(path);
}

void restoreList(TfrmMusik& frm, const Playlist& p, const QStringList& entries) {
    p.list->setEntries(entries);
    p.countLabel->setText(frm.SpielZeit1(p.list->count()));
    if (p.list->count() > 0) p.list->selectIndex(0);
}
} // namespace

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
    const Playlist lists[] = {backgroundList(*this), breakList(*this)};
    // The second file is read on a thread of its own while the first is read here: a start with
    // two long lists waits for the longer one only.
    std::future<std::optional<QStringList>> second =
        std::async(std::launch::async, readAtStart, *lists[1].pathField);
    // A list file that cannot be read is shown, and the window still opens: the operator
    // must not stand without a player because of one list.
    for (int i = 0; i < 2; ++i) {
        try {
            const std::optional<QStringList> entries =
                i == 0 ? readAtStart(*lists[0].pathField) : second.get();
            if (entries) restoreList(*this, lists[i], *entries);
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
