// Keys that work while another program has the focus: a key grab on X11, the desktop's
// GlobalShortcuts portal on Wayland. Each press goes through the window's Keys.
#pragma once

#include <QObject>

class Keys;
class X11Grab;
class PortalShortcuts;

class GlobalKeys : public QObject {
    Q_OBJECT
public:
    explicit GlobalKeys(Keys& keys, QObject* parent = nullptr);

    // Why global keys cannot work in this session, in German; empty when they can.
    static QString unavailableReason();

    // Switched by the setting "GlobaleTasten".
    void setEnabled(bool on);
    // True while another program's key presses reach us.
    bool isListening() const;

signals:
    void listeningChanged(bool listening);

private:
    Keys& keys;
    bool enabled = false;
    X11Grab* x11 = nullptr;
    PortalShortcuts* portal = nullptr;
    void follow();
};
