// A key grab on the X server's root window, on a connection of its own, so that the keys
// reach us while another program has the focus.
#pragma once

#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QSet>
#include <vector>

struct _XDisplay;
class QSocketNotifier;

class X11Grab : public QObject {
    Q_OBJECT
public:
    // Connects to the X server that DISPLAY names; isOpen() is false when there is none.
    explicit X11Grab(QObject* parent = nullptr);
    ~X11Grab() override;
    bool isOpen() const;

    // Grabs every key, with Caps Lock and Num Lock on or off. When another program already
    // holds one of them, grabs none and returns false.
    bool grab(const QList<QKeySequence>& keys);
    void ungrab();
    bool isGrabbed() const { return !grabs.empty(); }

signals:
    void pressed(const QKeySequence& key, bool autoRepeat);

private:
    struct Grab {
        int keycode;
        unsigned modifiers;
        QKeySequence key;
    };
    _XDisplay* display = nullptr;
    QSocketNotifier* notifier = nullptr;
    std::vector<Grab> grabs;
    QSet<int> down; // keycodes held, to tell a held key's repeats from a new press
    void readEvents();
};
