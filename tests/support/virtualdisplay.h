// A private X display (Xvfb) to start the program on as a user would, and to close its window
// the way a window manager does when the user clicks the window's close button.
#pragma once

#include <QProcess>
#include <QString>

class VirtualDisplay {
public:
    VirtualDisplay(); // starts Xvfb on a free display number
    ~VirtualDisplay();
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    // ":N", empty when Xvfb did not start.
    QString name() const { return display; }
    // Sends WM_DELETE_WINDOW to every shown window that takes it, once one is shown (waiting at
    // most `timeoutMs`); returns how many were asked to close.
    int closeShownWindows(int timeoutMs);

private:
    QProcess xvfb;
    QString display;
};
