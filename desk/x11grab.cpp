// The X11 key grab: XGrabKey on the root window, events read from our own connection.
#include "desk/x11grab.h"

#include "platform/log.h"

#include <QSocketNotifier>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace {
bool grabRefused = false;
int noteRefusal(Display*, XErrorEvent* error) {
    if (error->error_code == BadAccess) grabRefused = true;
    return 0;
}

KeySym keysymOf(Qt::Key key) {
    if (key >= Qt::Key_F1 && key <= Qt::Key_F35) return XK_F1 + (key - Qt::Key_F1);
    if (key == Qt::Key_Escape) return XK_Escape;
    if (key == Qt::Key_Comma) return XK_comma;
    return NoSymbol;
}

unsigned modifiersOf(Qt::KeyboardModifiers m) {
    unsigned x = 0;
    if (m & Qt::ShiftModifier) x |= ShiftMask;
    if (m & Qt::ControlModifier) x |= ControlMask;
    if (m & Qt::AltModifier) x |= Mod1Mask;
    return x;
}

// Caps Lock and Num Lock must not stop a key from working.
constexpr unsigned lockCombinations[] = {0, LockMask, Mod2Mask, LockMask | Mod2Mask};
constexpr unsigned relevantModifiers = ShiftMask | ControlMask | Mod1Mask;
} // namespace

X11Grab::X11Grab(QObject* parent) : QObject(parent) {
    display = XOpenDisplay(nullptr);
    if (!display) return;
    // Held keys then repeat as presses without releases between them.
    XkbSetDetectableAutoRepeat(display, True, nullptr);
    notifier = new QSocketNotifier(ConnectionNumber(display), QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, &X11Grab::readEvents);
}

X11Grab::~X11Grab() {
    if (!display) return;
    ungrab();
    XCloseDisplay(display);
}

bool X11Grab::isOpen() const {
    return display != nullptr;
}

bool X11Grab::grab(const QList<QKeySequence>& keys) {
    if (!display) return false;
    ungrab();
    const Window root = DefaultRootWindow(display);
    grabRefused = false;
    auto previous = XSetErrorHandler(noteRefusal);
    for (const QKeySequence& key : keys) {
        const QKeyCombination combination = key[0];
        const KeySym sym = keysymOf(combination.key());
        const int keycode = sym == NoSymbol ? 0 : XKeysymToKeycode(display, sym);
        if (keycode == 0) continue;
        const unsigned modifiers = modifiersOf(combination.keyboardModifiers());
        for (unsigned lock : lockCombinations)
            XGrabKey(display, keycode, modifiers | lock, root, False, GrabModeAsync, GrabModeAsync);
        grabs.push_back({keycode, modifiers, key});
    }
    XSync(display, False);
    XSetErrorHandler(previous);
    if (grabRefused) {
        qCWarning(lcDesk) << "Ein anderes Programm belegt eine der globalen Tasten";
        ungrab();
        return false;
    }
    qCInfo(lcDesk) << "Globale Tasten unter X11 belegt";
    return true;
}

void X11Grab::ungrab() {
    if (!display || grabs.empty()) return;
    const Window root = DefaultRootWindow(display);
    for (const Grab& g : grabs)
        for (unsigned lock : lockCombinations)
            XUngrabKey(display, g.keycode, g.modifiers | lock, root);
    XSync(display, False);
    grabs.clear();
    down.clear();
    qCInfo(lcDesk) << "Globale Tasten unter X11 freigegeben";
}

void X11Grab::readEvents() {
    while (XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type != KeyPress && event.type != KeyRelease) continue;
        const int keycode = int(event.xkey.keycode);
        if (event.type == KeyRelease) {
            down.remove(keycode);
            continue;
        }
        const bool repeat = down.contains(keycode);
        down.insert(keycode);
        const unsigned modifiers = event.xkey.state & relevantModifiers;
        for (const Grab& g : grabs)
            if (g.keycode == keycode && g.modifiers == modifiers) emit pressed(g.key, repeat);
    }
}
