// A song as big as real ones with cover art are: the tone behind an ID3v2 tag of padding.
#pragma once

#include "support/audio_fixtures.h"
#include "support/testenv.h"

#include <QFile>

// `bytes` in all, in the program folder; empty when it cannot be written.
inline QString bigSong(const ProgramFolder& folder, double frequency, int durationMs,
                       qint64 bytes) {
    ToneSpec spec;
    spec.frequency = frequency;
    spec.durationMs = durationMs;
    QFile tone(toneFile(spec).path);
    if (!tone.open(QIODevice::ReadOnly)) return {};
    const QByteArray mp3 = tone.readAll();
    const qint64 tagSize = bytes - mp3.size() - 10;
    QByteArray tag("ID3\x03\x00\x00", 6);
    for (int shift = 21; shift >= 0; shift -= 7)
        tag.append(char((tagSize >> shift) & 0x7f));
    tag.append(QByteArray(tagSize, '\0'));
    const QString path = folder.file(QString("song%1.mp3").arg(frequency));
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(tag + mp3) != bytes) return {};
    return path;
}
