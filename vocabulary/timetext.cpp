// The time texts.
#include "vocabulary/timetext.h"

QString clockText(int seconds) {
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString remainingTimeText(int lengthMs, int positionMs) {
    return clockText(lengthMs / 1000 - positionMs / 1000) + QStringLiteral(" min.");
}
