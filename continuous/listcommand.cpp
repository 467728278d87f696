// The list command's rules, on the window's handlers.
#include "continuous/listcommand.h"

#include "app/families.h"
#include "platform/files.h"
#include "platform/notice.h"

void runListCommand(TfrmMusik& frm, size_t which) {
    const ListRow& row = listRows[which];
    if (row.play.in(frm)->isEnabled()) return (frm.*row.start)(&frm);
    if (!frm.AutoWeiter || frm.AktiveListe != listRows[1 - which].list.in(frm)) return;
    ListBox* list = row.list.in(frm);
    const QString song = list->entry(list->selectedIndex());
    // Switching to no song would only silence the arena. A song that is gone (a full path) is
    // told by the double-click, which leaves the music playing as well; the hint line is none.
    if (list->selectedIndex() < 0 || !(song.startsWith('/') || pathExists(song)))
        return Notice::tell(QString::fromUtf8(row.caption),
                            QString::fromUtf8("Kein Song markiert, die %1 spielt weiter.")
                                .arg(QString::fromUtf8(listRows[1 - which].caption)),
                            &frm);
    (frm.*row.doubleClick)(&frm);
}
