// SIGTERM and SIGINT (Ctrl-C) end the program the way closing its window does: open boxes and
// dialogs are closed, then the window, so its close handler saves the settings as ever; it
// asks nothing, as nobody may be there to answer.
#pragma once

class QWidget;

// Call once, first in main() and before any audio starts, so that no library's own handler
// takes the signals first. A signal that comes before there is a window waits for it. A
// second signal of the same kind ends the program at once, should the first one find the
// window hanging.
void catchTerminationSignals();
// Closes `window` on the signals caught (catching them first where that has not been done).
void closeWindowOnSignals(QWidget* window);
