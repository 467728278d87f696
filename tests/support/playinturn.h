// Songs played one after another on one player as the continuous player plays them: each end
// notice closes the player, opens the next song and plays it.
#pragma once

#include "audio/mediaplayer.h"
#include "support/audio_fixtures.h"

#include <QObject>
#include <vector>

// Opens the first of `songs` on `player` and answers its notices, counting them in `notices`,
// while `context` lives; the caller's Play starts the first.
inline void playInTurn(QObject* context, MediaPlayer& player, const std::vector<ToneFile>& songs,
                       size_t& notices) {
    player.FileName = songs.front().path;
    player.Open();
    QObject::connect(&player, &MediaPlayer::OnNotify, context, [&player, songs, &notices] {
        if (++notices >= songs.size()) return;
        player.Close();
        player.FileName = songs[notices].path;
        player.Open();
        player.Play();
    });
}
