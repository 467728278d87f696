// Default keys, key texts and the search for a key's holder.
#include "vocabulary/keytable.h"

#include "vocabulary/showtable.h"

namespace {
// The stops' window keys; the starts' stand with their slots and lists in vocabulary/showtable.h.
const QKeySequence stopSinglesKey{Qt::Key_Escape};
const QKeySequence stopAllKey{Qt::SHIFT | Qt::Key_Escape};
const QKeySequence stopMusicKey{Qt::Key_F11};
} // namespace

KeyTable defaultWindowKeys() {
    KeyTable keys;
    for (size_t i = 0; i < slotFacts.size(); ++i)
        keys[indexOf(Command::StartEroeffnung) + i] = QKeySequence(slotFacts[i].key);
    keys[indexOf(Command::StopSingles)] = stopSinglesKey;
    keys[indexOf(Command::StopAll)] = stopAllKey;
    keys[indexOf(Command::StartHintergrund)] = QKeySequence(listFacts[0].key);
    keys[indexOf(Command::StartPausen)] = QKeySequence(listFacts[1].key);
    keys[indexOf(Command::StopMusic)] = stopMusicKey;
    return keys;
}

KeyTable defaultGlobalKeys() {
    // Spreadsheets, word processors and scoring programs bind function keys alone or with one
    // modifier; Ctrl+Shift with F1-F4, F5, F8 and F9-F11 is left to rare commands, and
    // Ctrl+Alt with a function key switches the console.
    const auto withCtrlShift = [](Qt::Key key) { return QKeySequence(Qt::CTRL | Qt::SHIFT | key); };
    KeyTable keys;
    for (size_t i = 0; i < slotFacts.size(); ++i)
        keys[indexOf(Command::StartEroeffnung) + i] = withCtrlShift(slotFacts[i].key);
    keys[indexOf(Command::StopSingles)] = withCtrlShift(Qt::Key_F5);
    keys[indexOf(Command::StopAll)] = withCtrlShift(Qt::Key_F8);
    keys[indexOf(Command::StartHintergrund)] = withCtrlShift(listFacts[0].key);
    keys[indexOf(Command::StartPausen)] = withCtrlShift(listFacts[1].key);
    keys[indexOf(Command::StopMusic)] = withCtrlShift(stopMusicKey[0].key());
    return keys;
}

QByteArray storedKeyText(const QKeySequence& key) {
    return key.toString(QKeySequence::PortableText).toUtf8();
}

std::optional<QKeySequence> readKeyText(const QByteArray& text) {
    if (text.trimmed().isEmpty()) return QKeySequence();
    const QKeySequence key =
        QKeySequence::fromString(QString::fromUtf8(text).trimmed(), QKeySequence::PortableText);
    if (key.count() != 1) return std::nullopt;
    switch (key[0].key()) {
    case Qt::Key_unknown:
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_Meta:
    case Qt::Key_AltGr:
        return std::nullopt;
    default:
        return key;
    }
}

QString keyText(const QKeySequence& key) {
    return key.toString(QKeySequence::PortableText)
        .replace("Shift", "Umschalt")
        .replace("Ctrl", "Strg");
}

bool canBeGlobal(const QKeySequence& key) {
    return key.isEmpty() || (key[0].keyboardModifiers() &
                             (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
}

QString notGlobalReason(const QKeySequence& key) {
    return QString::fromUtf8("%1 geht nicht als globale Taste: Sie nähme dem Programm, das gerade "
                             "den Fokus hat, diese Taste weg. Eine globale Taste braucht Strg, "
                             "Alt oder die Windows-Taste; Umschalt allein reicht nicht.")
        .arg(keyText(key));
}

std::optional<Command> holderOf(const KeyTable& table, const QKeySequence& key, Command except) {
    if (key.isEmpty()) return std::nullopt;
    for (const CommandRow& row : commandRows)
        if (row.command != except && table[indexOf(row.command)] == key) return row.command;
    return std::nullopt;
}
