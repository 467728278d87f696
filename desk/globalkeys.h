// Keys that work whatever program has the focus: a key grab on X11, the desktop's
// GlobalShortcuts portal on Wayland. Only the global keys of the options are taken, never one
// without Ctrl, Alt or the Windows key, and each press runs its command.
#pragma once

#include <QKeySequence>
#include <QList>
#include <QObject>

class TfrmMusik;
class X11Grab;
class PortalShortcuts;

class GlobalKeys : public QObject {
    Q_OBJECT
public:
    explicit GlobalKeys(TfrmMusik& frm, QObject* parent = nullptr);

    // Why global keys cannot work in this session, in German; empty when they can.
    static QString unavailableReason();

    // Takes "GlobaleTasten" and the global keys from the options.
    void follow();
    // True while key presses meant for other programs reach us.
    bool isListening() const;
    // Another program holds `key`, so that it cannot be ours (known on X11 only).
    bool isHeldElsewhere(const QKeySequence& key);
    // While the operator presses a key to assign it, the grab lets every key through.
    void holdBackWhileAssigning(bool assigning);

signals:
    void listeningChanged(bool listening);

private:
    TfrmMusik& frm;
    X11Grab* x11 = nullptr;
    PortalShortcuts* portal = nullptr;
    QList<QKeySequence> taken;   // the keys the grab or the portal was given
    QList<QKeySequence> refused; // keys without a modifier, logged once and never taken
    bool assigning = false;
    void pressed(const QKeySequence& key);
    // The X11 connection, made at first use.
    X11Grab* grab();
};
