// Keeps the view of the show: every notice of the players and every change the window tells
// of leads to one look at the players' and the window's fields a moment later.
#include "commands/showview.h"

#include "app/families.h"
#include "audio/mediaplayer.h"
#include "continuous/lists.h"
#include "playlists/listtexts.h"

#include <QTimer>

#include <algorithm>

bool ShowState::anythingSounds() const {
    if (music.list >= 0) return true;
    for (const SlotState& slot : singles)
        if (slot.sounding) return true;
    return false;
}

namespace {
int remainingOf(const MediaPlayer& player) {
    return std::max(0, player.Length() - player.Position());
}
} // namespace

ShowView::ShowView(TfrmMusik& window) : QObject(&window), frm(window), settle(new QTimer(this)) {
    settle->setSingleShot(true);
    settle->setInterval(0);
    connect(settle, &QTimer::timeout, this, &ShowView::look);
    auto soon = [this] { settle->start(); };
    for (MediaPlayer* player : {frm.MediaPlayer1, frm.MediaPlayer2}) {
        connect(player, &MediaPlayer::playStarted, this, soon);
        connect(player, &MediaPlayer::playEnded, this, soon);
    }
    connect(&frm, &TfrmMusik::showEdited, this, soon);
    connect(frm.TrackBarPlayer1, &QSlider::valueChanged, this, soon);
    connect(frm.TrackBarPlayer2, &QSlider::valueChanged, this, soon);
    // Entries added, removed, exchanged, loaded or shuffled: the next song may be another.
    for (const ListRow& row : listRows) {
        const QAbstractItemModel* model = row.list.in(frm)->model();
        connect(model, &QAbstractItemModel::rowsInserted, this, soon);
        connect(model, &QAbstractItemModel::rowsRemoved, this, soon);
        connect(model, &QAbstractItemModel::rowsMoved, this, soon);
        connect(model, &QAbstractItemModel::dataChanged, this, soon);
        connect(model, &QAbstractItemModel::modelReset, this, soon);
        connect(model, &QAbstractItemModel::layoutChanged, this, soon);
        connect(row.list.in(frm), &ListBox::missingChanged, this, soon);
    }
    connect(frm.listTexts, &ListTexts::changed, this, soon);
    told = gather();
}

ShowState ShowView::gather() const {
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

ShowState ShowView::current() const {
    ShowState state = told;
    for (SlotState& slot : state.singles)
        if (slot.sounding) slot.remainingMs = remainingOf(*frm.MediaPlayer1);
    if (state.music.list >= 0) state.music.remainingMs = remainingOf(*frm.MediaPlayer2);
    return state;
}

void ShowView::look() {
    ShowState now = gather();
    if (now == told) return;
    told = std::move(now);
    emit changed();
}
