// What the continuous player's suites share: tone fixtures, the operator's gestures on the
// two lists, and a check of the three states (stopped, background playing, break playing).
#pragma once

#include "app/musik.h"
#include "audio/mediaplayer.h"
#include "continuous/lists.h"
#include "support/audio_fixtures.h"
#include "support/testenv.h"

#include <QMessageBox>

enum class Player { Stopped, Background, Break };

inline void clickButton(QPushButton* button) {
    QTest::mouseClick(button, Qt::LeftButton);
}

inline void doubleClickItem(ListBox* list, int index) {
    // Where the operator sees it: a huge entry reaches far beyond the list's right edge.
    const QPoint at = list->entryRect(index).intersected(list->viewport()->rect()).center();
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
}

// Empty when the window shows `state` in every control the state tables name; otherwise what
// differs.
inline QString stateMismatch(const TfrmMusik& frm, Player state) {
    QStringList wrong;
    const auto lists = continuousLists(frm);
    const bool playing = state != Player::Stopped;
    if (frm.AutoWeiter != playing) wrong << "AutoWeiter";
    if (frm.Timer2->isActive() != playing) wrong << "Timer2";
    for (int which = 0; which < 2; ++which) {
        const ContinuousList& l = lists[which];
        const bool own =
            (which == 0 && state == Player::Background) || (which == 1 && state == Player::Break);
        if (l.play->isEnabled() == playing) wrong << l.play->objectName();
        if (l.stop->isEnabled() != own) wrong << l.stop->objectName();
        if (l.strip->color() != (own ? QColor(255, 0, 0) : QColor(0, 0, 255)))
            wrong << l.strip->objectName();
        if (l.bar->isHidden() == own) wrong << l.bar->objectName();
        if (l.label->isHidden() == own) wrong << l.label->objectName();
    }
    return wrong.join(", ");
}

#define VERIFY_STATE(frm, state)                                                                   \
    do {                                                                                           \
        const QString mismatch = stateMismatch(frm, state);                                        \
        QVERIFY2(mismatch.isEmpty(), qPrintable("differs: " + mismatch));                          \
    } while (false)

// Answers the next message box with OK and keeps what it showed.
struct SeenBox {
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    bool seen = false;
};

inline void answerNextBox(SeenBox* seen, std::function<void()> before = {}) {
    answerNextModal([seen, before](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        if (!box) qFatal("expected a message box, got %s", w->metaObject()->className());
        seen->title = box->windowTitle();
        seen->text = box->text();
        seen->icon = box->icon();
        seen->seen = true;
        if (before) before();
        box->accept();
    });
}
