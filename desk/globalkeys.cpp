// Chooses the way to global keys for this session and switches it with the options.
#include "desk/globalkeys.h"

#include "app/musik.h"
#include "commands/commands.h"
#include "desk/portalshortcuts.h"
#include "desk/x11grab.h"
#include "platform/log.h"
#include "vocabulary/keytable.h"

#include <QGuiApplication>

namespace {
bool onX11() {
    return QGuiApplication::platformName() == "xcb";
}
bool onWayland() {
    return QGuiApplication::platformName().startsWith("wayland");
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

GlobalKeys::GlobalKeys(TfrmMusik& window, QObject* parent) : QObject(parent), frm(window) {}

bool GlobalKeys::isListening() const {
    return (x11 && x11->isGrabbed()) || (portal && portal->isBound());
}

bool GlobalKeys::isHeldElsewhere(const QKeySequence& key) {
    return onX11() && grab()->heldElsewhere(key);
}

X11Grab* GlobalKeys::grab() {
    if (!x11) {
        x11 = new X11Grab(this);
        connect(x11, &X11Grab::pressed, this, [this](const QKeySequence& key, bool repeat) {
            if (!repeat) pressed(key);
        });
    }
    return x11;
}

void GlobalKeys::holdBackWhileAssigning(bool on) {
    assigning = on;
    if (onX11()) follow();
}

void GlobalKeys::pressed(const QKeySequence& key) {
    for (const CommandRow& row : commandRows)
        if (frm.options.globalKey[indexOf(row.command)] == key)
            frm.commands->run(row.command, Trigger::Global);
}

void GlobalKeys::follow() {
    const bool was = isListening();
    QList<QKeySequence> wanted;
    QStringList descriptions;
    QList<QKeySequence> bare;
    if (frm.options.globalKeys)
        for (const CommandRow& row : commandRows) {
            const QKeySequence& key = frm.options.globalKey[indexOf(row.command)];
            if (!canBeGlobal(key)) {
                bare << key;
                if (!refused.contains(key))
                    qCWarning(lcDesk).noquote()
                        << "GlobalTaste" + QString(row.name) + "=" + storedKeyText(key)
                        << "in der INI-Datei bleibt ohne Wirkung." << notGlobalReason(key);
            } else if (!key.isEmpty() && !(assigning && onX11())) {
                wanted << key;
                descriptions << QString::fromUtf8(row.caption);
            }
        }
    refused = bare;
    const bool changed = wanted != taken;
    taken = wanted;
    if (onX11()) {
        // Held all the time: the global keys are not the window's, so they steal from no one
        // who did not give them to us.
        if (changed || (!wanted.isEmpty() && !grab()->isGrabbed()))
            for (const QKeySequence& key : grab()->grab(wanted))
                qCWarning(lcDesk).noquote() << "Globale Taste" << keyText(key)
                                            << "ist schon vergeben: ein anderes Programm hält sie";
    } else if (onWayland()) {
        if (!wanted.isEmpty() && !portal && PortalShortcuts::offered()) {
            portal = new PortalShortcuts(this);
            connect(portal, &PortalShortcuts::activated, this, &GlobalKeys::pressed);
            connect(portal, &PortalShortcuts::boundChanged, this,
                    [this](bool bound) { emit listeningChanged(bound); });
            connect(portal, &PortalShortcuts::refused, this,
                    [](const QString& message) { qCWarning(lcDesk).noquote() << message; });
            portal->bind(wanted, descriptions);
        } else if (portal && wanted.isEmpty()) {
            delete portal;
            portal = nullptr;
        } else if (portal && changed) {
            portal->bind(wanted, descriptions);
        }
    } else if (!wanted.isEmpty()) {
        qCInfo(lcDesk) << "Globale Tasten gehen nicht auf der Plattform"
                       << QGuiApplication::platformName();
    }
    if (isListening() != was) emit listeningChanged(isListening());
}
