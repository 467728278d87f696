// The operator's keys in the window, the guard against double presses, and what each key does.
#include "desk/keys.h"

#include "app/families.h"
#include "desk/stopall.h"
#include "platform/application.h"
#include "platform/log.h"

#include <QApplication>
#include <QKeyEvent>
#include <QShortcut>

QString keyText(const QKeySequence& key) {
    return key.toString(QKeySequence::PortableText)
        .replace("Shift", "Umschalt")
        .replace("Ctrl", "Strg");
}

namespace {
// A Play button acts only while it is enabled, and so does its key: a list that plays is not
// restarted by its key.
void clickIfEnabled(TfrmMusik& frm, QPushButton* button, Handler handler) {
    if (button->isEnabled()) (frm.*handler)(&frm);
}
} // namespace

std::vector<DeskKey> deskKeys() {
    std::vector<DeskKey> keys;
    const QString starts = QString::fromUtf8("%1 starten");
    for (const SlotRow& row : slotRows)
        keys.push_back({row.key, starts.arg(QString::fromUtf8(row.caption)),
                        [&row](TfrmMusik& frm) { (frm.*row.restart)(&frm); }});
    keys.push_back({stopSinglesKey, "Einzeltitel stoppen",
                    [](TfrmMusik& frm) { frm.btnStopEroeffnungClick(&frm); }});
    keys.push_back({stopAllKey, "Beide Player stoppen", stopAll});
    for (const ListRow& row : listRows)
        keys.push_back(
            {row.key, starts.arg(QString::fromUtf8(row.caption)),
             [&row](TfrmMusik& frm) { clickIfEnabled(frm, row.play.in(frm), row.start); }});
    keys.push_back({stopMusicKey, "Dauerbeschallung stoppen",
                    [](TfrmMusik& frm) { frm.btnMediaplayer2StopClick(&frm); }});
    return keys;
}

Keys::Keys(TfrmMusik& window) : QObject(&window), frm(window), keys(deskKeys()) {
    for (const DeskKey& k : keys) {
        auto* shortcut = new QShortcut(k.key, &frm);
        shortcut->setContext(Qt::WindowShortcut);
        // A held key sends repeats; only its first press counts.
        shortcut->setAutoRepeat(false);
        connect(shortcut, &QShortcut::activated, this, [this, key = k.key] { press(key); });
    }
    // The window's shortcuts are silent while a box of ours is the active window.
    qApp->installEventFilter(this);
}

bool Keys::eventFilter(QObject*, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return false;
    if (!Application::isOwnBox(QApplication::activeModalWidget())) return false;
    const auto* keyEvent = static_cast<QKeyEvent*>(event);
    return press(QKeySequence(keyEvent->keyCombination()), keyEvent->isAutoRepeat());
}

bool Keys::press(const QKeySequence& key, bool autoRepeat, From from) {
    const auto found =
        std::find_if(keys.begin(), keys.end(), [&key](const DeskKey& k) { return k.key == key; });
    if (found == keys.end()) return false;
    if (autoRepeat) return true;
    QWidget* modal = QApplication::activeModalWidget();
    const bool typing =
        (modal && !Application::isOwnBox(modal)) || QApplication::activePopupWidget();
    if (from == From::Window && typing) {
        qCDebug(lcDesk) << "Taste übergangen, solange ein Dialog oder Menü offen ist:" << key;
        return true;
    }
    QElapsedTimer& last = lastAction[key[0].toCombined()];
    if (last.isValid() && last.elapsed() < guardMs) {
        qCDebug(lcDesk) << "Taste innerhalb von" << guardMs << "ms wiederholt, übergangen:" << key;
        return true;
    }
    last.start();
    qCInfo(lcDesk) << "Taste" << key;
    found->action(frm);
    return true;
}
