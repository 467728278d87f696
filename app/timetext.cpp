// The remaining-time text.
#include "app/timetext.h"

QString remainingTimeText(int lengthMs, int positionMs) {
    const int remaining = lengthMs / 1000 - positionMs / 1000;
    return QStringLiteral("%1:%2 min.")
        .arg(remaining / 60)
        .arg(remaining % 60, 2, 10, QLatin1Char('0'));
}
