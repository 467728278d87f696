// What the desk's suites share: a shown, active window whose four slots and two lists hold
// distinct tones, on the sound server or on a clock the test moves, and key presses as the
// keyboard sends them.
#pragma once

#include "../continuous/helpers.h"
#include "../singles/slotview.h"
#include "app/families.h"
#include "support/offlinewindow.h"

#include <QSignalSpy>
#include <functional>

// Slot i plays 400 + 100 i Hz; the background list 1000 Hz, the break list 1200 Hz.
inline double slotFrequency(int slot) {
    return 400 + 100 * slot;
}
constexpr double backgroundFrequency = 1000;
constexpr double breakFrequency = 1200;

struct DeskWindow {
    using MakeWindow = std::function<std::unique_ptr<TfrmMusik>()>;
    explicit DeskWindow(
        const QByteArray& extraSettings = {}, int toneMs = 3000,
        const MakeWindow& make = [] { return std::make_unique<TfrmMusik>(); }) {
        QByteArray ini = "[Musik]\r\n";
        for (int i = 0; i < 4; ++i)
            ini += QByteArray(slotRows[i].settingsKey) + "=" +
                   tone(slotFrequency(i), toneMs).path.toUtf8() + "\r\n";
        folder.write("hufklang.INI", ini + extraSettings);
        frm = make();
        frm->ListBox1->setEntries({tone(backgroundFrequency, toneMs).path});
        frm->ListBox2->setEntries({tone(breakFrequency, toneMs).path});
        frm->ListBox1->selectIndex(0);
        frm->ListBox2->selectIndex(0);
        frm->show();
        frm->activateWindow();
        if (!QTest::qWaitForWindowActive(frm.get())) qFatal("the window did not become active");
    }
    ProgramFolder folder;
    std::unique_ptr<TfrmMusik> frm;
};

// The same window with its players on the offline clock, for suites whose point is what the
// window does rather than what sounds.
struct OfflineDeskWindow : DeskWindow {
    explicit OfflineDeskWindow(const QByteArray& extraSettings = {}, int toneMs = 3000)
        : DeskWindow(extraSettings, toneMs, [] { return std::make_unique<OfflineWindow>(); }) {}
    OfflineWindow& offline() { return static_cast<OfflineWindow&>(*frm); }
};

// A key press and release at `target` (the widget with the focus), through the shortcut
// handling the keyboard's events take; `repeats` further presses of a held key follow.
inline void pressKey(QWidget* target, const QKeySequence& key, int repeats = 0) {
    const QKeyCombination c = key[0];
    QTest::keyPress(target, c.key(), c.keyboardModifiers());
    for (int i = 0; i < repeats; ++i)
        QTest::simulateEvent(target, true, c.key(), c.keyboardModifiers(), QString(), true);
    QTest::keyRelease(target, c.key(), c.keyboardModifiers());
}
