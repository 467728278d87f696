// The operator's window keys: each key runs its command while the window has the focus, also
// while one of the program's own boxes is open. A key acts once per press.
#pragma once

#include "vocabulary/keytable.h"

#include <QKeySequence>
#include <QObject>

#include <optional>
#include <vector>

class TfrmMusik;
class QShortcut;

inline const QKeySequence settingsKey{Qt::CTRL | Qt::Key_Comma};

class Keys : public QObject {
    Q_OBJECT
public:
    explicit Keys(TfrmMusik& frm);

    // Takes the window keys from the options.
    void follow();
    // The command whose window key is `key`.
    std::optional<Command> commandOf(const QKeySequence& key) const;

protected:
    // While one of the program's own boxes has the focus, our keys go to their commands.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TfrmMusik& frm;
    std::vector<QShortcut*> shortcuts;
    // The hints of Play and Stop name the keys that do the same.
    void showHints();
};
