// Audio fixtures with tags, made at test time: MP3 tones tagged by lame (ID3v2 with a TCOM
// composer frame, or ID3v1 only) or by ffmpeg, and FLAC and Ogg tones with Vorbis comments.
#pragma once

#include <QString>

struct ToneTags {
    QString title;
    QString artist;
    QString composer;    // ID3v2 only: an ID3v1 tag has no composer
    bool v1Only = false; // an ID3v1 tag and no ID3v2 tag
    // 3 or 4: made by ffmpeg with an ID3v2.3 or ID3v2.4 tag, which ends every text frame with
    // its terminator; 0: made by lame.
    int ffmpegId3v2 = 0;
};

// A 44.1 kHz stereo tone of `durationMs` at `path` (".mp3", ".flac" or ".ogg"), with the tags
// that are not empty; no tag at all when all are. Fails the test (qFatal) when a tool fails.
void makeTaggedTone(const QString& path, double frequency, int durationMs, const ToneTags& tags);
