// One line per command: caption, window key, global key, each with its button to clear it.
#include "desk/keyspage.h"

#include "app/musik.h"
#include "desk/desk.h"
#include "desk/globalkeys.h"
#include "desk/keybutton.h"
#include "desk/keys.h"

#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

namespace {
const char* const prefixes[] = {"Taste", "GlobalTaste"};
} // namespace

KeysPage::KeysPage(TfrmMusik& window, QWidget* parent)
    : QWidget(parent), frm(window), keys{window.options.windowKey, window.options.globalKey} {
    setObjectName("pageTasten");
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QString::fromUtf8("<b>Befehl</b>")), 0, 0);
    grid->addWidget(new QLabel(QString::fromUtf8("<b>Taste im Fenster</b>")), 0, 1, 1, 2);
    grid->addWidget(new QLabel(QString::fromUtf8("<b>Globale Taste</b>")), 0, 3, 1, 2);
    int line = 1;
    for (const CommandRow& command : commandRows) {
        Row& row = rows[indexOf(command.command)];
        grid->addWidget(new QLabel(QString::fromUtf8(command.caption)), line, 0);
        for (Kind kind : {Window, Global}) {
            const QString name = QString::fromLatin1(prefixes[kind]) + command.name;
            auto* button = new KeyButton;
            button->setObjectName("btn" + name);
            button->setMinimumWidth(
                button->fontMetrics().horizontalAdvance("Strg+Alt+Umschalt+F10") + 24);
            button->showKey(keys[kind][indexOf(command.command)]);
            // A key that is ours globally would run its command instead of reaching the button.
            connect(button, &KeyButton::waitingChanged, frm.desk->globalKeys,
                    &GlobalKeys::holdBackWhileAssigning);
            connect(button, &KeyButton::keyPressed, this,
                    [this, kind, c = command.command](const QKeySequence& key) {
                        assign(kind, c, key);
                    });
            auto* clear = new QPushButton(QString::fromUtf8("Löschen"));
            clear->setObjectName("btn" + name + "Loeschen");
            clear->setAutoDefault(false);
            connect(clear, &QPushButton::clicked, this,
                    [this, kind, c = command.command] { assign(kind, c, QKeySequence()); });
            button->setAutoDefault(false);
            grid->addWidget(button, line, 1 + 2 * kind);
            grid->addWidget(clear, line, 2 + 2 * kind);
            row.key[kind] = button;
        }
        row.held = new QLabel;
        row.held->setObjectName(QString("lblGlobalTaste") + command.name);
        row.held->setStyleSheet("color: #FF0000");
        grid->addWidget(row.held, line, 5);
        showGlobalNote(command.command);
        ++line;
    }
    auto* hint = new QLabel(QString::fromUtf8(
        "Knopf anklicken, dann die Taste drücken. Die globalen Tasten wirken auch, wenn ein "
        "anderes Programm den Fokus hat, sobald auf der Seite „Allgemein“ „Globale Tasten“ "
        "angekreuzt ist."));
    hint->setWordWrap(true);
    grid->addWidget(hint, line++, 0, 1, 6);
    grid->setRowStretch(line, 1);
}

void KeysPage::assign(Kind kind, Command command, const QKeySequence& key) {
    QString refusal;
    if (kind == Global && !canBeGlobal(key))
        refusal = notGlobalReason(key);
    else if (const std::optional<Command> holder = holderOf(keys[kind], key, command))
        refusal = QString::fromUtf8("%1 hat schon „%2“. Bitte dort zuerst löschen.")
                      .arg(keyText(key), QString::fromUtf8(rowOf(*holder).caption));
    else if (kind == Window && key == settingsKey)
        refusal = QString::fromUtf8("%1 öffnet die Einstellungen.").arg(keyText(key));
    KeyButton* button = rows[indexOf(command)].key[kind];
    if (!refusal.isEmpty()) {
        button->showKey(keys[kind][indexOf(command)]);
        QMessageBox::warning(this, "Einstellungen", refusal);
        return;
    }
    keys[kind][indexOf(command)] = key;
    button->showKey(key);
    if (kind == Global) showGlobalNote(command);
}

void KeysPage::showGlobalNote(Command command) {
    const QKeySequence& key = keys[Global][indexOf(command)];
    QString note;
    // Only the settings file can give such a key; it is not taken from the desktop.
    if (!canBeGlobal(key))
        note = QString::fromUtf8("%1 wirkt nicht global: ohne Strg, Alt oder Windows-Taste")
                   .arg(keyText(key));
    else if (!key.isEmpty() && frm.desk->globalKeys->isHeldElsewhere(key))
        note = QString::fromUtf8("%1 ist schon vergeben").arg(keyText(key));
    rows[indexOf(command)].held->setText(note);
}
