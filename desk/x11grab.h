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

    // Grabs each key, with Caps Lock and Num Lock on or off, in place of the keys grabbed
    // before. Returns the keys that another program already holds; a key that no key of this
    // keyboard gives is left out with a line in the log.
    QList<QKeySequence> grab(const QList<QKeySequence>& keys);
    void ungrab();
    bool isGrabbed() const { return !grabs.empty(); }
    bool holds(const QKeySequence& key) const;
    // Another program holds `key`: a grab of it, tried and released at once, is refused.
    bool heldElsewhere(const QKeySequence& key);

signals:
    void pressed(const QKeySequence& key, bool autoRepeat);

private:
    struct Grab {
        int keycode = 0;
        unsigned modifiers = 0;
        QKeySequence key;
    };
    _XDisplay* display = nullptr;
    QSocketNotifier* notifier = nullptr;
    std::vector<Grab> grabs;
    QSet<int> down; // keycodes held, to tell a held key's repeats from a new press
    enum class Outcome { Grabbed, HeldElsewhere, NoSuchKey };
    // Grabs one key in all its lock combinations or in none.
    Outcome grabOne(const QKeySequence& key, Grab* grabbed);
    void release(const Grab& grab);
    void readEvents();
};
