// A private X display and a close request as a window manager sends it.
#include "support/virtualdisplay.h"

#include <QElapsedTimer>
#include <QThread>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

VirtualDisplay::VirtualDisplay() {
    // -displayfd: Xvfb picks a free number and writes it to our end of its stdout when ready.
    xvfb.start("Xvfb",
               {"-displayfd", "1", "-ac", "-nolisten", "tcp", "-screen", "0", "1280x1024x24"});
    QByteArray out;
    while (!out.contains('\n') && xvfb.waitForReadyRead(10000))
        out += xvfb.readAllStandardOutput();
    bool ok = false;
    const int number = out.trimmed().toInt(&ok);
    if (ok) display = ':' + QString::number(number);
}

VirtualDisplay::~VirtualDisplay() {
    xvfb.terminate();
    if (!xvfb.waitForFinished(5000)) xvfb.kill();
    xvfb.waitForFinished(1000);
}

namespace {
// Shown top-level windows that accept WM_DELETE_WINDOW.
QList<Window> closableWindows(Display* dpy, Atom deleteWindow) {
    QList<Window> found;
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(dpy, DefaultRootWindow(dpy), &root, &parent, &children, &count)) return found;
    for (unsigned int i = 0; i < count; ++i) {
        XWindowAttributes attrs;
        if (!XGetWindowAttributes(dpy, children[i], &attrs) || attrs.map_state != IsViewable)
            continue;
        Atom* list = nullptr;
        int n = 0;
        if (!XGetWMProtocols(dpy, children[i], &list, &n)) continue;
        for (int k = 0; k < n; ++k)
            if (list[k] == deleteWindow) found.append(children[i]);
        XFree(list);
    }
    if (children) XFree(children);
    return found;
}
} // namespace

int VirtualDisplay::closeShownWindows(int timeoutMs) {
    if (display.isEmpty()) return 0;
    Display* dpy = XOpenDisplay(display.toLocal8Bit().constData());
    if (!dpy) return 0;
    const Atom protocols = XInternAtom(dpy, "WM_PROTOCOLS", False);
    const Atom deleteWindow = XInternAtom(dpy, "WM_DELETE_WINDOW", False);
    QList<Window> windows;
    QElapsedTimer clock;
    clock.start();
    while ((windows = closableWindows(dpy, deleteWindow)).isEmpty() && clock.elapsed() < timeoutMs)
        QThread::msleep(50);
    for (Window w : windows) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = w;
        event.xclient.message_type = protocols;
        event.xclient.format = 32;
        event.xclient.data.l[0] = long(deleteWindow);
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(dpy, w, False, NoEventMask, &event);
    }
    XCloseDisplay(dpy);
    return int(windows.size());
}
