// The operator's keys: F1 to F4 start the slots, Esc stops the single titles, Shift+Esc both
// players, F9 and F10 start the lists, F11 stops them. A key acts once per press.
#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QKeySequence>
#include <QObject>

#include <functional>
#include <vector>

class TfrmMusik;

inline const QKeySequence stopSinglesKey{Qt::Key_Escape};
inline const QKeySequence stopAllKey{Qt::SHIFT | Qt::Key_Escape};
inline const QKeySequence stopMusicKey{Qt::Key_F11};
inline const QKeySequence settingsKey{Qt::CTRL | Qt::Key_Comma};

// The key as the German operator reads it: "F2", "Umschalt+Esc", "Strg+,".
QString keyText(const QKeySequence& key);

struct DeskKey {
    QKeySequence key;
    QString description; // German, for the desktop's list of global keys
    std::function<void(TfrmMusik&)> action;
};
// Every key that plays or stops, with what it does.
std::vector<DeskKey> deskKeys();

// Runs the keys' actions for the window: from its own shortcuts and from the global keys.
class Keys : public QObject {
    Q_OBJECT
public:
    explicit Keys(TfrmMusik& frm);

    // A second press of the same key within this time is a nervous double press.
    static constexpr int guardMs = 400;

    // Where a press comes from: the window's own keys pause while the operator types in a
    // dialog or has a menu open; a global key comes from another program and never pauses.
    enum class From { Window, Global };

    // Runs the action of `key` unless it comes from the window while a dialog that takes
    // typing or a menu is open, the press repeats a held key, or the same key acted less than
    // guardMs ago. The program's own boxes take no typing and hold back no key. False when the
    // key is not one of ours.
    bool press(const QKeySequence& key, bool autoRepeat = false, From from = From::Window);

protected:
    // While one of the program's own boxes has the focus, our keys go to their commands.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TfrmMusik& frm;
    std::vector<DeskKey> keys;
    QHash<int, QElapsedTimer> lastAction; // by the key combination
};
