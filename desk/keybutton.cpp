// Waiting for a key, and the key text it shows.
#include "desk/keybutton.h"

#include "vocabulary/keytable.h"

#include <QKeyEvent>

namespace {
bool isModifierAlone(int key) {
    return key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt ||
           key == Qt::Key_Meta || key == Qt::Key_AltGr || key == Qt::Key_CapsLock ||
           key == Qt::Key_NumLock || key == Qt::Key_unknown;
}
} // namespace

KeyButton::KeyButton(QWidget* parent) : QPushButton(parent) {
    connect(this, &QPushButton::clicked, this, [this] { wait(true); });
}

void KeyButton::showKey(const QKeySequence& shown) {
    key = shown;
    wait(false);
}

void KeyButton::wait(bool on) {
    const bool was = waiting;
    waiting = on;
    setText(on              ? QString::fromUtf8("Taste drücken …")
            : key.isEmpty() ? QString("keine")
                            : keyText(key));
    if (on) setFocus(Qt::OtherFocusReason);
    if (on != was) emit waitingChanged(on);
}

bool KeyButton::event(QEvent* e) {
    if (!waiting || (e->type() != QEvent::KeyPress && e->type() != QEvent::ShortcutOverride))
        return QPushButton::event(e);
    // No shortcut, no default button and no Esc of the dialog may take the key.
    e->accept();
    if (e->type() == QEvent::ShortcutOverride) return true;
    auto* press = static_cast<QKeyEvent*>(e);
    if (isModifierAlone(press->key()) || press->isAutoRepeat()) return true;
    int pressed = press->key();
    // Shift+Tab arrives as Backtab.
    if (pressed == Qt::Key_Backtab) pressed = Qt::Key_Tab;
    const QKeySequence chosen(QKeyCombination(press->modifiers(), Qt::Key(pressed)));
    wait(false);
    emit keyPressed(chosen);
    return true;
}

void KeyButton::focusOutEvent(QFocusEvent* e) {
    if (waiting) wait(false);
    QPushButton::focusOutEvent(e);
}
