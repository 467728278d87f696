// The X11 key grab: XGrabKey on the root window, events read from our own connection. A grab
// that another client holds fails with BadAccess, which arrives as an error at the next XSync.
#include "desk/x11grab.h"

#include "platform/log.h"
#include "vocabulary/keytable.h"

#include <QSocketNotifier>

#include <algorithm>

#include <X11/XF86keysym.h>
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace {
bool grabRefused = false;
int noteRefusal(Display*, XErrorEvent* error) {
    if (error->error_code == BadAccess) grabRefused = true;
    return 0;
}

KeySym keysymOf(QKeyCombination combination) {
    const int key = combination.key();
    const bool keypad = combination.keyboardModifiers() & Qt::KeypadModifier;
    if (key >= Qt::Key_F1 && key <= Qt::Key_F35) return XK_F1 + (key - Qt::Key_F1);
    if (keypad && key >= Qt::Key_0 && key <= Qt::Key_9) return XK_KP_0 + (key - Qt::Key_0);
    // Letters, digits and signs: Latin-1 keysyms are their lower-case code points.
    if (key >= Qt::Key_Space && key <= Qt::Key_ydiaeresis) return QChar(key).toLower().unicode();
    static const std::pair<int, KeySym> special[] = {
        {Qt::Key_Escape, XK_Escape},
        {Qt::Key_Tab, XK_Tab},
        {Qt::Key_Backspace, XK_BackSpace},
        {Qt::Key_Return, XK_Return},
        {Qt::Key_Enter, XK_KP_Enter},
        {Qt::Key_Insert, XK_Insert},
        {Qt::Key_Delete, XK_Delete},
        {Qt::Key_Pause, XK_Pause},
        {Qt::Key_Print, XK_Print},
        {Qt::Key_Home, XK_Home},
        {Qt::Key_End, XK_End},
        {Qt::Key_Left, XK_Left},
        {Qt::Key_Up, XK_Up},
        {Qt::Key_Right, XK_Right},
        {Qt::Key_Down, XK_Down},
        {Qt::Key_PageUp, XK_Page_Up},
        {Qt::Key_PageDown, XK_Page_Down},
        {Qt::Key_ScrollLock, XK_Scroll_Lock},
        {Qt::Key_MediaPlay, XF86XK_AudioPlay},
        {Qt::Key_MediaStop, XF86XK_AudioStop},
        {Qt::Key_MediaPause, XF86XK_AudioPause},
        {Qt::Key_MediaNext, XF86XK_AudioNext},
        {Qt::Key_MediaPrevious, XF86XK_AudioPrev},
    };
    for (const auto& [qt, sym] : special)
        if (qt == key) return sym;
    return NoSymbol;
}

unsigned modifiersOf(Qt::KeyboardModifiers m) {
    unsigned x = 0;
    if (m & Qt::ShiftModifier) x |= ShiftMask;
    if (m & Qt::ControlModifier) x |= ControlMask;
    if (m & Qt::AltModifier) x |= Mod1Mask;
    if (m & Qt::MetaModifier) x |= Mod4Mask;
    return x;
}

// Caps Lock and Num Lock must not stop a key from working.
constexpr unsigned lockCombinations[] = {0, LockMask, Mod2Mask, LockMask | Mod2Mask};
constexpr unsigned relevantModifiers = ShiftMask | ControlMask | Mod1Mask | Mod4Mask;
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

X11Grab::Outcome X11Grab::grabOne(const QKeySequence& key, Grab* grabbed) {
    const QKeyCombination combination = key[0];
    const KeySym sym = keysymOf(combination);
    const int keycode = sym == NoSymbol ? 0 : XKeysymToKeycode(display, sym);
    if (keycode == 0) {
        qCWarning(lcDesk).noquote()
            << "Globale Taste" << keyText(key) << "gibt es auf dieser Tastatur nicht";
        return Outcome::NoSuchKey;
    }
    const Grab g{keycode, modifiersOf(combination.keyboardModifiers()), key};
    const Window root = DefaultRootWindow(display);
    grabRefused = false;
    auto previous = XSetErrorHandler(noteRefusal);
    for (unsigned lock : lockCombinations)
        XGrabKey(display, keycode, g.modifiers | lock, root, False, GrabModeAsync, GrabModeAsync);
    XSync(display, False);
    XSetErrorHandler(previous);
    if (grabRefused) {
        // Some lock combinations may be ours already; a key half held is no key.
        release(g);
        return Outcome::HeldElsewhere;
    }
    *grabbed = g;
    return Outcome::Grabbed;
}

void X11Grab::release(const Grab& g) {
    const Window root = DefaultRootWindow(display);
    for (unsigned lock : lockCombinations)
        XUngrabKey(display, g.keycode, g.modifiers | lock, root);
    XSync(display, False);
}

QList<QKeySequence> X11Grab::grab(const QList<QKeySequence>& keys) {
    if (!display) return {};
    ungrab();
    QList<QKeySequence> refused;
    for (const QKeySequence& key : keys) {
        Grab g;
        const Outcome outcome = grabOne(key, &g);
        if (outcome == Outcome::Grabbed) grabs.push_back(g);
        if (outcome == Outcome::HeldElsewhere) refused << key;
    }
    qCInfo(lcDesk) << "Globale Tasten unter X11 belegt:" << grabs.size() << "von" << keys.size();
    return refused;
}

bool X11Grab::holds(const QKeySequence& key) const {
    return std::any_of(grabs.begin(), grabs.end(), [&key](const Grab& g) { return g.key == key; });
}

bool X11Grab::heldElsewhere(const QKeySequence& key) {
    if (!display || key.isEmpty() || holds(key)) return false;
    Grab g;
    const Outcome outcome = grabOne(key, &g);
    if (outcome == Outcome::Grabbed) release(g);
    return outcome == Outcome::HeldElsewhere;
}

void X11Grab::ungrab() {
    if (!display || grabs.empty()) return;
    for (const Grab& g : grabs)
        release(g);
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
