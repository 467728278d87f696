// Keeps the view of the show: every notice of the players and every change the window's side
// tells of leads to one look through its gather function a moment later.
#include "commands/showview.h"

#include "audio/mediaplayer.h"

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

ShowView::ShowView(const MediaPlayer& singlesPlayer, const MediaPlayer& musicPlayer,
                   Gather gatherShow, QObject* parent)
    : QObject(parent), singles(singlesPlayer), music(musicPlayer), gather(std::move(gatherShow)),
      settle(new QTimer(this)) {
    settle->setSingleShot(true);
    settle->setInterval(0);
    connect(settle, &QTimer::timeout, this, &ShowView::look);
    for (const MediaPlayer* player : {&singles, &music}) {
        connect(player, &MediaPlayer::playStarted, this, &ShowView::lookSoon);
        connect(player, &MediaPlayer::playEnded, this, &ShowView::lookSoon);
    }
    told = gather();
}

void ShowView::lookSoon() {
    settle->start();
}

ShowState ShowView::current() const {
    ShowState state = told;
    for (SlotState& slot : state.singles)
        if (slot.sounding) slot.remainingMs = remainingOf(singles);
    if (state.music.list >= 0) state.music.remainingMs = remainingOf(music);
    return state;
}

void ShowView::look() {
    ShowState now = gather();
    if (now == told) return;
    told = std::move(now);
    emit changed();
}
