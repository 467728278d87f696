// The program's logging categories, one per area, and the log file "hufklang.log" in the
// program folder that an operator can hand over after the event.
#pragma once

#include <QLoggingCategory>
#include <QString>

Q_DECLARE_LOGGING_CATEGORY(lcAudio)   // hufklang.audio: devices, fallbacks, decode errors
Q_DECLARE_LOGGING_CATEGORY(lcFiles)   // hufklang.files: settings, lists, copies
Q_DECLARE_LOGGING_CATEGORY(lcPlayer)  // hufklang.player: skipped songs, restarts
Q_DECLARE_LOGGING_CATEGORY(lcDesk)    // hufklang.desk: keys, settings dialog
Q_DECLARE_LOGGING_CATEGORY(lcMixing)  // hufklang.mixing: ducking, loudness
Q_DECLARE_LOGGING_CATEGORY(lcPlayLog) // hufklang.playlog: the play log

// Writes warnings and above of every category to `folder` + "hufklang.log" (rotated at 1 MB),
// besides the usual output.
void startLogFile(const QString& folder);
