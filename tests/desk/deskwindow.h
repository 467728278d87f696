// What the desk's suites share: a shown, active window whose four slots and two lists hold
// distinct tones, and key presses as the keyboard sends them.
#pragma once

#include "../continuous/helpers.h"
#include "../singles/slotview.h"
#include "app/families.h"

#include <QSignalSpy>

// Slot i plays 400 + 100 i Hz; the background list 1000 Hz, the break list 1200 Hz.
inline double slotFrequency(int slot) {
    return 400 + 100 * slot;
}
constexpr double backgroundFrequency = 1000;
constexpr double breakFrequency = 1200;

struct DeskWindow {
    explicit DeskWindow(const QByteArray& extraSettings = {}, int toneMs = 3000) {
        QByteArray ini = "[Musik]\r\n";
        for (int i = 0; i < 4; ++i)
            ini += QByteArray(slotRows[i].settingsKey) + "=" +
                   tone(slotFrequency(i), toneMs).path.toUtf8() + "\r\n";
        folder.write("hufklang.INI", ini + extraSettings);
        frm = std::make_unique<TfrmMusik>();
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

// A key press and release at `target` (the widget with the focus), through the shortcut
// handling the keyboard's events take; `repeats` further presses of a held key follow.
inline void pressKey(QWidget* target, const QKeySequence& key, int repeats = 0) {
    const QKeyCombination c = key[0];
    QTest::keyPress(target, c.key(), c.keyboardModifiers());
    for (int i = 0; i < repeats; ++i)
        QTest::simulateEvent(target, true, c.key(), c.keyboardModifiers(), QString(), true);
    QTest::keyRelease(target, c.key(), c.keyboardModifiers());
}
