// The next-song line and the sounding mark.
#include "app/showlines.h"

#include "app/families.h"
#include "commands/showview.h"

QString nextSongLine(const MusicState& music) {
    if (music.list < 0 || music.next.isEmpty()) return {};
    QString line = QString::fromUtf8("Als Nächstes: ") + music.next;
    if (music.startsAgain) line += QString::fromUtf8(" (Liste beginnt von vorn)");
    return line;
}

void showNextAndSounding(TfrmMusik& frm, const ShowState& state) {
    const QString line = nextSongLine(state.music);
    for (size_t which = 0; which < listRows.size(); ++which) {
        const ListRow& row = listRows[which];
        const bool plays = state.music.list == int(which);
        row.list.in(frm)->setSoundingIndex(plays ? state.music.index : -1);
        QLabel* next = row.next.in(frm);
        // A long path is cut in its middle, where it says least; the hint holds it whole.
        next->setText(next->fontMetrics().elidedText(plays ? line : QString(), Qt::ElideMiddle,
                                                     next->width()));
        next->setToolTip(plays ? line : QString());
        next->setVisible(plays && !line.isEmpty());
    }
}
