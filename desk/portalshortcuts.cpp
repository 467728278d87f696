// The GlobalShortcuts portal over D-Bus: CreateSession, then BindShortcuts, then Activated.
#include "desk/portalshortcuts.h"

#include "platform/log.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusReply>

namespace {
const QString service = "org.freedesktop.portal.Desktop";
const QString objectPath = "/org/freedesktop/portal/desktop";
const QString interface = "org.freedesktop.portal.GlobalShortcuts";

struct PortalShortcut {
    QString id;
    QVariantMap properties;
};

QDBusArgument& operator<<(QDBusArgument& argument, const PortalShortcut& s) {
    argument.beginStructure();
    argument << s.id << s.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, PortalShortcut& s) {
    argument.beginStructure();
    argument >> s.id >> s.properties;
    argument.endStructure();
    return argument;
}

// The shortcut's id, also the key we map back from: "F2", "Shift+Esc".
QString idOf(const QKeySequence& key) {
    return key.toString(QKeySequence::PortableText);
}

// The trigger as the desktop portal writes keys: "CTRL+SHIFT+F2", "Escape".
QString triggerOf(const QKeySequence& key) {
    const QKeyCombination c = key[0];
    QString text;
    if (c.keyboardModifiers() & Qt::ControlModifier) text += "CTRL+";
    if (c.keyboardModifiers() & Qt::AltModifier) text += "ALT+";
    if (c.keyboardModifiers() & Qt::ShiftModifier) text += "SHIFT+";
    if (c.keyboardModifiers() & Qt::MetaModifier) text += "LOGO+";
    text += c.key() == Qt::Key_Escape ? QString("Escape") : QKeySequence(c.key()).toString();
    return text;
}
} // namespace

Q_DECLARE_METATYPE(PortalShortcut)

PortalShortcuts::PortalShortcuts(QObject* parent) : QObject(parent) {
    qDBusRegisterMetaType<PortalShortcut>();
    qDBusRegisterMetaType<QList<PortalShortcut>>();
}

PortalShortcuts::~PortalShortcuts() {
    release();
}

bool PortalShortcuts::offered() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return false;
    QDBusMessage get = QDBusMessage::createMethodCall(service, objectPath,
                                                      "org.freedesktop.DBus.Properties", "Get");
    get << interface << QString("version");
    const QDBusMessage reply = bus.call(get, QDBus::Block, 2000);
    return reply.type() == QDBusMessage::ReplyMessage;
}

// The portal answers each call on a request object whose path we can name in advance; the
// answer is connected before the call, so it cannot be missed.
QString PortalShortcuts::expectRequest(const char* slot) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    const QString token = QString("hufklang%1").arg(++requests);
    const QString sender = bus.baseService().mid(1).replace('.', '_');
    const QString path = objectPath + "/request/" + sender + "/" + token;
    bus.connect(service, path, "org.freedesktop.portal.Request", "Response", this, slot);
    return token;
}

void PortalShortcuts::bind(const QList<QKeySequence>& wanted, const QStringList& texts) {
    release();
    keys = wanted;
    descriptions = texts;
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.connect(service, objectPath, interface, "Activated", this,
                SLOT(shortcutActivated(QDBusObjectPath, QString, qulonglong, QVariantMap)));
    QDBusMessage create =
        QDBusMessage::createMethodCall(service, objectPath, interface, "CreateSession");
    QVariantMap options;
    options["handle_token"] = expectRequest(SLOT(sessionCreated(uint, QVariantMap)));
    options["session_handle_token"] = QString("hufklang");
    create << options;
    bus.asyncCall(create);
}

void PortalShortcuts::sessionCreated(uint response, const QVariantMap& results) {
    if (response != 0) {
        emit refused("Der Desktop hat die globalen Tasten abgelehnt.");
        return;
    }
    session = results.value("session_handle").toString();
    QList<PortalShortcut> shortcuts;
    for (int i = 0; i < keys.size(); ++i)
        shortcuts.append(
            {idOf(keys[i]),
             {{"description", descriptions.value(i)}, {"preferred_trigger", triggerOf(keys[i])}}});
    QDBusMessage bindCall =
        QDBusMessage::createMethodCall(service, objectPath, interface, "BindShortcuts");
    QVariantMap options;
    options["handle_token"] = expectRequest(SLOT(shortcutsBound(uint, QVariantMap)));
    bindCall << QVariant::fromValue(QDBusObjectPath(session)) << QVariant::fromValue(shortcuts)
             << QString() << options;
    QDBusConnection::sessionBus().asyncCall(bindCall);
}

void PortalShortcuts::shortcutsBound(uint response, const QVariantMap&) {
    bound = response == 0;
    if (!bound) emit refused("Der Desktop hat die globalen Tasten abgelehnt.");
    qCInfo(lcDesk) << "Globale Tasten beim Portal angemeldet:" << bound;
    emit boundChanged(bound);
}

void PortalShortcuts::shortcutActivated(const QDBusObjectPath& from, const QString& id, qulonglong,
                                        const QVariantMap&) {
    if (from.path() != session) return;
    for (const QKeySequence& key : keys)
        if (idOf(key) == id) emit activated(key);
}

void PortalShortcuts::release() {
    if (session.isEmpty()) return;
    QDBusMessage close =
        QDBusMessage::createMethodCall(service, session, "org.freedesktop.portal.Session", "Close");
    QDBusConnection::sessionBus().asyncCall(close);
    session.clear();
    if (bound) {
        bound = false;
        emit boundChanged(false);
    }
}
