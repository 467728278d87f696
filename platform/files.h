// File operations in the shape the handlers use them: copy with overwrite, delete, exists.
// Each reports success as a flag, since most callers pass over a failure in silence.
#pragma once

#include <QString>

// Copies `from` to `to`, replacing `to`. The copy is written under a temporary name in the
// target's folder and renamed over `to`, so a file that a player holds open is never rewritten
// in place and a failed copy never leaves a truncated target. On failure `to` is unchanged.
bool copyFile(const QString& from, const QString& to);
bool deleteFile(const QString& path);
bool fileExists(const QString& path);
