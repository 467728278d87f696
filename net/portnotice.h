// A port that cannot be opened, told in the log and in a notice the operator sees.
#pragma once

#include <QLoggingCategory>
#include <QString>

class QObject;

// "Port 9000 kann nicht geöffnet werden (why). " and `consequence`, under `caption` (the
// area's name, "OSC"); the notice comes once the event loop runs, after the window is shown
// when this comes with the program's start, and not when `context` is gone by then.
void tellPortNotOpened(const QLoggingCategory& (*category)(), const QString& caption, int port,
                       const QString& why, const QString& consequence, QObject* context);
