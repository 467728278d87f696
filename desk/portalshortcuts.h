// The desktop's GlobalShortcuts portal (Wayland): a session that binds our keys, and its
// "Activated" signal for each press while another program has the focus.
#pragma once

#include <QDBusObjectPath>
#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QVariantMap>

class PortalShortcuts : public QObject {
    Q_OBJECT
public:
    explicit PortalShortcuts(QObject* parent = nullptr);
    ~PortalShortcuts() override;

    // The session bus offers the portal's GlobalShortcuts interface.
    static bool offered();

    // Asks the desktop to bind the keys (it may ask the operator first); asynchronous.
    void bind(const QList<QKeySequence>& keys, const QStringList& descriptions);
    void release();
    bool isBound() const { return bound; }

signals:
    void activated(const QKeySequence& key);
    void boundChanged(bool bound);
    // The desktop refused; a German text.
    void refused(const QString& message);

private slots:
    void sessionCreated(uint response, const QVariantMap& results);
    void shortcutsBound(uint response, const QVariantMap& results);
    void shortcutActivated(const QDBusObjectPath& session, const QString& id, qulonglong timestamp,
                           const QVariantMap& options);

private:
    QList<QKeySequence> keys;
    QStringList descriptions;
    QString session;
    bool bound = false;
    int requests = 0;
    QString expectRequest(const char* slot);
};
