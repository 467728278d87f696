// The key each command has, one table for the window and one for the desktop: their defaults,
// the key text in the settings file and in German, and which command already holds a key.
#pragma once

#include "vocabulary/commandtable.h"

#include <QKeySequence>
#include <QString>

#include <array>
#include <optional>

// By command, in commandRows' order; an empty key means the command has none.
using KeyTable = std::array<QKeySequence, commandRows.size()>;

// Today's keys: F1 to F4 start the slots, Esc stops the single titles, Shift+Esc both players,
// F9 and F10 start the lists, F11 stops them.
KeyTable defaultWindowKeys();
// Keys that other programs leave free: Ctrl+Shift with a function key, never a key alone.
KeyTable defaultGlobalKeys();

// The key as the settings file keeps it: "F2", "Ctrl+Shift+F2", empty for none.
QByteArray storedKeyText(const QKeySequence& key);
// A key text from the settings file: one key with its modifiers, or empty for none; nullopt
// when the text names no key.
std::optional<QKeySequence> readKeyText(const QByteArray& text);

// The key as the German operator reads it: "F2", "Umschalt+Esc", "Strg+Umschalt+F2".
QString keyText(const QKeySequence& key);

// A global key comes with Ctrl, Alt or the Windows key: a key without one is taken from the
// program that has the focus (a letter typed in the scoring program, its F2). Shift alone
// does not count, Shift+S is a capital S. No key at all is always allowed.
bool canBeGlobal(const QKeySequence& key);
// Why `key` cannot be a global key, one German sentence for the dialog and the log.
QString notGlobalReason(const QKeySequence& key);

// The command other than `except` that holds `key` in `table`; nullopt when none does or the
// key is empty.
std::optional<Command> holderOf(const KeyTable& table, const QKeySequence& key, Command except);
