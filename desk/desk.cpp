// Builds the desk for the window and keeps it in step with the options.
#include "desk/desk.h"

#include "app/musik.h"
#include "desk/globalkeys.h"
#include "desk/keys.h"
#include "desk/stopall.h"

#include <QShortcut>

Desk::Desk(TfrmMusik& window) : QObject(&window), frm(window) {
    keys = new Keys(frm);
    globalKeys = new GlobalKeys(*keys, this);
    auto* settings = new QShortcut(settingsKey, &frm);
    settings->setContext(Qt::WindowShortcut);
    connect(settings, &QShortcut::activated, this, [this] { frm.btnEinstellungenClick(&frm); });
    connect(&frm, &TfrmMusik::optionsChanged, this, &Desk::followOptions);
    followOptions();
}

void Desk::followOptions() {
    applyPlayerOptions(frm);
    globalKeys->setEnabled(frm.options.globalKeys);
}
