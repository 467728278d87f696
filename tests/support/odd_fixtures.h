// Fixtures a hostile user would bring, made at test time: damaged MP3 files, files named with
// bytes that are not UTF-8, pipes.
#pragma once

#include "support/audio_fixtures.h"

#include <QByteArray>
#include <QString>

enum class Damage {
    Zeros, // 16 KB of zeros in the middle
    Noise, // 16 KB of random bytes in the middle
    Cut,   // the file ends in the middle of a frame halfway through
};

// A copy of `tone` (at least 64 KB) with `damage` at its middle, in the fixture folder.
QString damagedCopy(const ToneFile& tone, Damage damage);
// A copy of `source` named by the raw bytes `name` in `folder`; returns its path as the
// program reads it from a list or the settings.
QString copyNamedByBytes(const QString& source, const QString& folder, const QByteArray& name);
// A named pipe in `folder`; returns its path.
QString makeFifo(const QString& folder, const QString& name);
// A character device node in `folder`, made for the test with the zero device's numbers
// (reading it never ends); a program that replaced it would harm nothing of the system's.
QString makeDeviceNode(const QString& folder, const QString& name);
