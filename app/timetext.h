// The remaining-time text shown under a playing title or song.
#pragma once

#include <QString>

// "M:SS min." from a player's length and position in ms, each cut to whole seconds before the
// subtraction; minutes are not carried into hours.
QString remainingTimeText(int lengthMs, int positionMs);
