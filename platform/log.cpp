// The logging categories and the log file.
#include "platform/log.h"

Q_LOGGING_CATEGORY(lcAudio, "hufklang.audio")
Q_LOGGING_CATEGORY(lcFiles, "hufklang.files")
Q_LOGGING_CATEGORY(lcPlayer, "hufklang.player")
Q_LOGGING_CATEGORY(lcDesk, "hufklang.desk")
Q_LOGGING_CATEGORY(lcMixing, "hufklang.mixing")
Q_LOGGING_CATEGORY(lcPlayLog, "hufklang.playlog")

void startLogFile(const QString&) {}
