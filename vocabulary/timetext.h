// The time texts of the window, the lists, OSC and the offer after a crash.
#pragma once

#include <QString>

// "M:SS" of whole seconds; minutes are not carried into hours.
QString clockText(int seconds);

// "M:SS min." from a player's length and position in ms, each cut to whole seconds before the
// subtraction.
QString remainingTimeText(int lengthMs, int positionMs);
