// The window keys as shortcuts of the window, each running its command.
#include "desk/keys.h"

#include "app/families.h"
#include "commands/commands.h"
#include "platform/application.h"
#include "platform/log.h"

#include <QApplication>
#include <QKeyEvent>
#include <QShortcut>

Keys::Keys(TfrmMusik& window) : QObject(&window), frm(window) {
    // The window's shortcuts are silent while a box of ours is the active window.
    qApp->installEventFilter(this);
}

void Keys::follow() {
    qDeleteAll(shortcuts);
    shortcuts.clear();
    for (const CommandRow& row : commandRows) {
        const QKeySequence& key = frm.options.windowKey[indexOf(row.command)];
        if (key.isEmpty()) continue;
        // Two shortcuts on one key would both fall silent.
        if (key == settingsKey) {
            qCWarning(lcDesk).noquote() << keyText(key) << "öffnet die Einstellungen und ist"
                                        << "keine Taste für" << QString::fromUtf8(row.caption);
            continue;
        }
        auto* shortcut = new QShortcut(key, &frm);
        shortcut->setContext(Qt::WindowShortcut);
        // A held key sends repeats; only its first press counts.
        shortcut->setAutoRepeat(false);
        connect(shortcut, &QShortcut::activated, this,
                [this, command = row.command] { frm.commands->run(command, Trigger::Window); });
        shortcuts.push_back(shortcut);
    }
    showHints();
}

namespace {
// A hint with the keys that do the same; a command without a key is not named.
QString withKeys(const char* hint, const QStringList& keys) {
    QStringList named;
    for (const QString& key : keys)
        if (!key.isEmpty()) named << key;
    const QString text = QString::fromUtf8(hint);
    return named.isEmpty() ? text : text + " (" + named.join("; ") + ")";
}
} // namespace

void Keys::showHints() {
    const auto key = [this](Command command) {
        return keyText(frm.options.windowKey[indexOf(command)]);
    };
    const auto stopBoth = [&key] {
        const QString both = key(Command::StopAll);
        return both.isEmpty() ? both : both + " stoppt beide Player";
    };
    for (size_t i = 0; i < slotRows.size(); ++i) {
        const auto start = Command(size_t(Command::StartEroeffnung) + i);
        slotRows[i].play.in(frm)->setToolTip(
            withKeys("spielt dem im Player angegebenen Song", {key(start)}));
        slotRows[i].stop.in(frm)->setToolTip(
            withKeys("stoppt den Song", {key(Command::StopSingles), stopBoth()}));
    }
    const Command listStarts[] = {Command::StartHintergrund, Command::StartPausen};
    for (size_t i = 0; i < listRows.size(); ++i) {
        listRows[i].play.in(frm)->setToolTip(
            withKeys("spielt dem im Player markierten Song", {key(listStarts[i])}));
        listRows[i].stop.in(frm)->setToolTip(
            withKeys("stoppt den Song", {key(Command::StopMusic), stopBoth()}));
    }
}

std::optional<Command> Keys::commandOf(const QKeySequence& key) const {
    for (const CommandRow& row : commandRows)
        if (frm.options.windowKey[indexOf(row.command)] == key) return row.command;
    return std::nullopt;
}

bool Keys::eventFilter(QObject*, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return false;
    if (!Application::isOwnBox(QApplication::activeModalWidget())) return false;
    const auto* keyEvent = static_cast<QKeyEvent*>(event);
    const std::optional<Command> command = commandOf(QKeySequence(keyEvent->keyCombination()));
    if (!command) return false;
    if (!keyEvent->isAutoRepeat()) frm.commands->run(*command, Trigger::Window);
    return true;
}
