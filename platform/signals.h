// SIGTERM and SIGINT (Ctrl-C) end the program the way closing its window does: open boxes and
// dialogs are closed, then the window, so its close handler saves the settings as ever.
#pragma once

class QWidget;

// Call once, early in main() and before any audio starts, so that no library's own handler
// takes the signals first. A second signal of the same kind ends the program at once, should
// the first one find the window hanging.
void closeWindowOnSignals(QWidget* window);
