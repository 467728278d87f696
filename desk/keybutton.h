// A button that takes the next key pressed as its key, for the page "Tasten" of the dialog
// "Einstellungen": a click, then "Taste drücken …" until a key comes or the focus goes.
#pragma once

#include <QKeySequence>
#include <QPushButton>

class KeyButton : public QPushButton {
    Q_OBJECT
public:
    explicit KeyButton(QWidget* parent = nullptr);

    // Shows `key`, or "keine" for an empty one.
    void showKey(const QKeySequence& key);
    bool isWaiting() const { return waiting; }

signals:
    // A key was pressed while the button waited; the button shows it once it is taken.
    void keyPressed(const QKeySequence& key);
    void waitingChanged(bool waiting);

protected:
    // While waiting, every key is the one wanted: Esc, Tab and Enter included.
    bool event(QEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    QKeySequence key;
    bool waiting = false;
    void wait(bool on);
};
