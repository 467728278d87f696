// The page "Tasten" of the dialog "Einstellungen": for each command its window key and its
// global key, each set by pressing it and cleared by a button. A key that another command
// already has is refused, so is a global key without Ctrl, Alt or the Windows key, and a
// global key that another program holds is named.
#pragma once

#include "vocabulary/keytable.h"

#include <QWidget>

class TfrmMusik;
class KeyButton;
class QLabel;

class KeysPage : public QWidget {
    Q_OBJECT
public:
    KeysPage(TfrmMusik& frm, QWidget* parent = nullptr);

    const KeyTable& windowKeys() const { return keys[0]; }
    const KeyTable& globalKeys() const { return keys[1]; }

private:
    enum Kind { Window, Global };
    struct Row {
        KeyButton* key[2];
        QLabel* held; // "… ist schon vergeben", or why the global key does not work
    };
    TfrmMusik& frm;
    KeyTable keys[2];
    std::array<Row, commandRows.size()> rows;
    // Gives `key` to `command` unless another command of the same kind has it or it cannot be
    // a global key.
    void assign(Kind kind, Command command, const QKeySequence& key);
    void showGlobalNote(Command command);
};
