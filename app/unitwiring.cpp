// The window's side of the commands, the view of the show and pre-listening.
#include "app/unitwiring.h"

#include "app/families.h"
#include "app/followoptions.h"
#include "audio/mediaplayer.h"
#include "commands/commands.h"
#include "commands/showview.h"
#include "continuous/listcommand.h"
#include "desk/stopall.h"
#include "playlists/listtexts.h"
#include "prelisten/prelisten.h"
#include "vocabulary/keytable.h"
#include "vocabulary/listorder.h"

#include <algorithm>
#include <cmath>

Commands* wireCommands(TfrmMusik& frm) {
    Commands::Actions actions;
    // The slots' commands follow one another in the slots' order.
    for (size_t i = 0; i < slotRows.size(); ++i)
        actions[indexOf(Command::StartEroeffnung) + i] = [&frm, restart = slotRows[i].restart] {
            (frm.*restart)(&frm);
        };
    actions[indexOf(Command::StopSingles)] = [&frm] { frm.btnStopEroeffnungClick(&frm); };
    actions[indexOf(Command::StopAll)] = [&frm] { stopAll(frm); };
    actions[indexOf(Command::StartHintergrund)] = [&frm] { runListCommand(frm, 0); };
    actions[indexOf(Command::StartPausen)] = [&frm] { runListCommand(frm, 1); };
    actions[indexOf(Command::StopMusic)] = [&frm] { frm.btnMediaplayer2StopClick(&frm); };
    // The slider's own change handler sends the volume to the player.
    auto setVolume = [&frm](VolumeOf player, double fraction) {
        QSlider* slider = player == VolumeOf::Singles ? frm.TrackBarPlayer1 : frm.TrackBarPlayer2;
        slider->setValue(slider->minimum() +
                         int(std::lround(fraction * (slider->maximum() - slider->minimum()))));
    };
    return new Commands(std::move(actions), setVolume, &frm);
}

namespace {
ShowState gatherShow(const TfrmMusik& frm) {
    ShowState state;
    const bool titleOpen = frm.MediaPlayer1->DeviceID() != 0;
    for (size_t i = 0; i < slotRows.size(); ++i) {
        SlotState& slot = state.singles[i];
        slot.caption = QString::fromUtf8(slotRows[i].caption);
        slot.file = frm.*slotRows[i].fileName;
        // Each slot plays a copy of its file; the play carries the slot's caption.
        slot.sounding = titleOpen && frm.MediaPlayer1->SourceCaption == slot.caption;
    }
    state.volumeSingles = frm.TrackBarPlayer1->value();
    state.volumeMusic = frm.TrackBarPlayer2->value();

    const ListBox* list = frm.AktiveListe;
    const MediaPlayer& player = *frm.MediaPlayer2;
    if (!frm.AutoWeiter || !list || player.DeviceID() == 0) return state;
    MusicState& music = state.music;
    music.list = list == frm.ListBox1 ? 0 : 1;
    const QString song = player.SourceName.isEmpty() ? player.FileName : player.SourceName;
    // The advance goes on by SongIndex, so the song is at SongIndex - 1 unless it was moved.
    music.index = nearestRow(list->entries(), song, frm.SongIndex - 1);
    music.title = list->shownTextOf(song);
    // The entry the advance will play: it passes over those marked as gone. The view does not
    // look at the disk; the marks come from the window's look-up and from the advances.
    const std::vector<int> order = advanceOrder(frm.SongIndex, list->count());
    const auto next = std::find_if(order.begin(), order.end(), [list](int index) {
        return !list->isMissing(list->entry(index));
    });
    if (next != order.end()) {
        music.next = list->shownText(*next);
        music.startsAgain = frm.SongIndex >= list->count() || *next < frm.SongIndex;
    }
    return state;
}
} // namespace

ShowView* wireShowView(TfrmMusik& frm) {
    auto* view = new ShowView(
        *frm.MediaPlayer1, *frm.MediaPlayer2, [&frm] { return gatherShow(frm); }, &frm);
    QObject::connect(&frm, &TfrmMusik::showEdited, view, &ShowView::lookSoon);
    QObject::connect(frm.TrackBarPlayer1, &QSlider::valueChanged, view, &ShowView::lookSoon);
    QObject::connect(frm.TrackBarPlayer2, &QSlider::valueChanged, view, &ShowView::lookSoon);
    // Entries added, removed, exchanged, loaded or shuffled: the next song may be another.
    for (const ListRow& row : listRows) {
        const QAbstractItemModel* model = row.list.in(frm)->model();
        QObject::connect(model, &QAbstractItemModel::rowsInserted, view, &ShowView::lookSoon);
        QObject::connect(model, &QAbstractItemModel::rowsRemoved, view, &ShowView::lookSoon);
        QObject::connect(model, &QAbstractItemModel::rowsMoved, view, &ShowView::lookSoon);
        QObject::connect(model, &QAbstractItemModel::dataChanged, view, &ShowView::lookSoon);
        QObject::connect(model, &QAbstractItemModel::modelReset, view, &ShowView::lookSoon);
        QObject::connect(model, &QAbstractItemModel::layoutChanged, view, &ShowView::lookSoon);
        QObject::connect(row.list.in(frm), &ListBox::missingChanged, view, &ShowView::lookSoon);
    }
    QObject::connect(frm.listTexts, &ListTexts::changed, view, &ShowView::lookSoon);
    return view;
}

Prelisten* wirePrelisten(TfrmMusik& frm) {
    PrelistenPlaces places;
    places.window = &frm;
    for (size_t i = 0; i < slotRows.size(); ++i)
        places.slotPanels[i] = slotRows[i].panel.in(frm);
    places.slotFile = [&frm](size_t slot) { return frm.*slotRows[slot].fileName; };
    for (size_t i = 0; i < listRows.size(); ++i) {
        places.lists[i] = listRows[i].list.in(frm);
        places.menus[i] = listRows[i].menu.in(frm);
    }
    auto* prelisten = new Prelisten(places, &frm);
    followOptions(frm, prelisten, [prelisten](const Options& o) { prelisten->follow(o); });
    return prelisten;
}
