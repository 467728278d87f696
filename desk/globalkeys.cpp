// Chooses the way to global keys for this session and switches it with the setting and
// with the window's focus.
#include "desk/globalkeys.h"

#include "desk/keys.h"
#include "desk/portalshortcuts.h"
#include "desk/x11grab.h"
#include "platform/log.h"

#include <QGuiApplication>

namespace {
bool onX11() {
    return QGuiApplication::platformName() == "xcb";
}
bool onWayland() {
    return QGuiApplication::platformName().startsWith("wayland");
}

QList<QKeySequence> keySequences() {
    QList<QKeySequence> list;
    for (const DeskKey& k : deskKeys())
        list << k.key;
    return list;
}
} // namespace

QString GlobalKeys::unavailableReason() {
    if (onX11()) {
        X11Grab probe;
        if (probe.isOpen()) return {};
        return QString::fromUtf8("Der X-Server ist nicht erreichbar, globale Tasten gehen nicht.");
    }
    if (onWayland()) {
        if (PortalShortcuts::offered()) return {};
        return QString::fromUtf8("Dieser Desktop bietet kein Portal für globale Tasten an; die "
                                 "Tasten wirken nur, wenn das Fenster den Fokus hat.");
    }
    return QString::fromUtf8("Globale Tasten gehen nur unter X11 oder mit dem Portal des "
                             "Wayland-Desktops; hier wirken die Tasten nur, wenn das Fenster den "
                             "Fokus hat.");
}

GlobalKeys::GlobalKeys(Keys& k, QObject* parent) : QObject(parent), keys(k) {
    // While our window has the focus its own shortcuts take the keys; the grab would steal
    // them, Esc in our dialogs among them.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, &GlobalKeys::follow);
}

void GlobalKeys::setEnabled(bool on) {
    enabled = on;
    follow();
}

bool GlobalKeys::isListening() const {
    return (x11 && x11->isGrabbed()) || (portal && portal->isBound());
}

void GlobalKeys::follow() {
    const bool was = isListening();
    if (onX11()) {
        const bool want = enabled && QGuiApplication::applicationState() != Qt::ApplicationActive;
        if (want && !x11) {
            x11 = new X11Grab(this);
            connect(x11, &X11Grab::pressed, this, [this](const QKeySequence& key, bool repeat) {
                keys.press(key, repeat, Keys::From::Global);
            });
        }
        if (want && !x11->isGrabbed()) x11->grab(keySequences());
        if (!want && x11) x11->ungrab();
    } else if (onWayland()) {
        // The portal's keys are bound once; a press that also reaches our window is held back
        // by the guard against double presses, and counts as the window's own while the window
        // is active, so it pauses while the operator types in a dialog.
        if (enabled && !portal && PortalShortcuts::offered()) {
            portal = new PortalShortcuts(this);
            connect(portal, &PortalShortcuts::activated, this, [this](const QKeySequence& key) {
                const bool ours = QGuiApplication::applicationState() == Qt::ApplicationActive;
                keys.press(key, false, ours ? Keys::From::Window : Keys::From::Global);
            });
            connect(portal, &PortalShortcuts::boundChanged, this,
                    [this](bool bound) { emit listeningChanged(bound); });
            QStringList texts;
            for (const DeskKey& k : deskKeys())
                texts << k.description;
            portal->bind(keySequences(), texts);
        }
        if (!enabled && portal) {
            delete portal;
            portal = nullptr;
        }
    } else if (enabled) {
        qCInfo(lcDesk) << "Globale Tasten sind nicht möglich unter"
                       << QGuiApplication::platformName();
    }
    if (isListening() != was) emit listeningChanged(isListening());
}
