// The operator's keys on the real window and players: what each key starts or stops from
// each state, held keys and nervous double presses, keys while a dialog or menu is open, and
// keys that act while the program's own error box or a notice is shown; one guard for a
// command from every trigger, and every trigger while the program's own boxes are open.
#include "deskwindow.h"

#include "commands/commands.h"
#include "desk/keys.h"
#include "platform/exception.h"
#include "platform/notice.h"

#include "support/audio_fixtures.h"

#include <QElapsedTimer>

namespace {
enum class Before { Idle, Single, Background, Break, SingleAndBackground };
enum class Blocker { None, Dialog, Menu, ErrorBox, Notice };

void bringTo(TfrmMusik& frm, Before before) {
    if (before == Before::Single || before == Before::SingleAndBackground)
        frm.btnPlayEinrittClick(&frm);
    if (before == Before::Background || before == Before::SingleAndBackground)
        frm.btnMediaPlayer2StartClick(&frm);
    if (before == Before::Break) frm.btnMediaPlayer2PausenMusikStartClick(&frm);
}

// Lets queued play events arrive, long enough on the clock for a wrongly doubled start to show
// up too.
void settle(OfflineDeskWindow& w) {
    w.offline().advanceMs(250);
}

// The background list passes over a song it cannot play after its first, and the program
// tells so in its notice, by itself.
void passOverASong(OfflineDeskWindow& w) {
    TfrmMusik& frm = *w.frm;
    frm.ListBox1->setEntries({tone(backgroundFrequency, 300).path, corruptMp3File(),
                              tone(backgroundFrequency, 3000).path});
    frm.ListBox1->selectIndex(0);
    frm.btnMediaPlayer2StartClick(&frm);
    QVERIFY(w.offline().advanceUntil(
        [] { return Notice::current() && Notice::current()->isVisible(); }, 5000));
    QVERIFY(Notice::current()->messages().join('\n').contains(
        QString::fromUtf8("Übersprungen, weil nicht spielbar")));
}

// Starts Einritt from `trigger`: its window key at the widget with the focus, or a run of the
// command as the global keys, OSC and the remote do.
void startEinritt(TfrmMusik& frm, Trigger trigger) {
    if (trigger == Trigger::Window) {
        QWidget* focus = QApplication::focusWidget();
        pressKey(focus ? focus : &frm, QKeySequence(Qt::Key_F2));
    } else {
        frm.commands->run(Command::StartEinritt, trigger);
    }
}

enum class Box { Notice, ErrorBox, Settings };
} // namespace

Q_DECLARE_METATYPE(Before)
Q_DECLARE_METATYPE(Blocker)
Q_DECLARE_METATYPE(Trigger)
Q_DECLARE_METATYPE(Box)

class TestKeys : public QObject {
    Q_OBJECT
private slots:
    void keyFromState_data();
    void keyFromState();
    void secondPressWithinTheGuardActsOnce();
    void oneGuardAcrossTriggers_data();
    void oneGuardAcrossTriggers();
    void triggerWhileABoxIsOpen_data();
    void triggerWhileABoxIsOpen();
    void hintsNameTheKeys();
};

void TestKeys::keyFromState_data() {
    QTest::addColumn<QKeySequence>("key");
    QTest::addColumn<Before>("before");
    QTest::addColumn<QString>("focus"); // objectName of the widget with the focus
    QTest::addColumn<int>("repeats");   // auto-repeats of a held key
    QTest::addColumn<Blocker>("blocker");
    QTest::addColumn<int>("single"); // slot that plays afterwards, -1 idle
    QTest::addColumn<Player>("music");
    QTest::addColumn<int>("singleStarts"); // plays begun on MediaPlayer1 by the key

    using B = Before;
    using P = Player;
    const QKeySequence esc(Qt::Key_Escape), shiftEsc(Qt::SHIFT | Qt::Key_Escape);
    const QString none;
    // clang-format off
    QTest::newRow("F1 idle starts Eröffnungsmusik")
        << QKeySequence(Qt::Key_F1) << B::Idle << none << 0 << Blocker::None << 0 << P::Stopped << 1;
    QTest::newRow("F2 while Einritt plays starts it again")
        << QKeySequence(Qt::Key_F2) << B::Single << none << 0 << Blocker::None << 1 << P::Stopped << 1;
    QTest::newRow("F3 while Einritt plays switches to Siegerfanfare")
        << QKeySequence(Qt::Key_F3) << B::Single << none << 0 << Blocker::None << 2 << P::Stopped << 1;
    QTest::newRow("F4 with the focus in a list, background plays on")
        << QKeySequence(Qt::Key_F4) << B::Background << "ListBox1" << 0 << Blocker::None << 3 << P::Background << 1;
    QTest::newRow("F1 held down starts once")
        << QKeySequence(Qt::Key_F1) << B::Idle << none << 5 << Blocker::None << 0 << P::Stopped << 1;
    QTest::newRow("Esc stops the single title, background plays on")
        << esc << B::SingleAndBackground << none << 0 << Blocker::None << -1 << P::Background << 0;
    QTest::newRow("Esc with the focus in a slot's edit")
        << esc << B::Single << "edtEinritt" << 0 << Blocker::None << -1 << P::Stopped << 0;
    QTest::newRow("Shift+Esc with both playing stops both")
        << shiftEsc << B::SingleAndBackground << none << 0 << Blocker::None << -1 << P::Stopped << 0;
    QTest::newRow("Shift+Esc while the break list plays")
        << shiftEsc << B::Break << none << 0 << Blocker::None << -1 << P::Stopped << 0;
    QTest::newRow("F9 stopped starts the background list")
        << QKeySequence(Qt::Key_F9) << B::Idle << none << 0 << Blocker::None << -1 << P::Background << 0;
    QTest::newRow("F10 stopped starts the break list, single plays on")
        << QKeySequence(Qt::Key_F10) << B::Single << none << 0 << Blocker::None << 1 << P::Break << 0;
    QTest::newRow("F10 while background plays switches to the break list")
        << QKeySequence(Qt::Key_F10) << B::Background << none << 0 << Blocker::None << -1 << P::Break << 0;
    QTest::newRow("F10 while the break list plays does what its disabled Play does: nothing")
        << QKeySequence(Qt::Key_F10) << B::Break << none << 0 << Blocker::None << -1 << P::Break << 0;
    QTest::newRow("F11 stops the music, single plays on")
        << QKeySequence(Qt::Key_F11) << B::SingleAndBackground << none << 0 << Blocker::None << 1 << P::Stopped << 0;
    QTest::newRow("F1 while a dialog is open does nothing")
        << QKeySequence(Qt::Key_F1) << B::Idle << none << 0 << Blocker::Dialog << -1 << P::Stopped << 0;
    QTest::newRow("Esc while a dialog is open closes only the dialog")
        << esc << B::Single << none << 0 << Blocker::Dialog << 1 << P::Stopped << 0;
    QTest::newRow("Shift+Esc while a dialog is open does nothing")
        << shiftEsc << B::SingleAndBackground << none << 0 << Blocker::Dialog << 1 << P::Background << 0;
    QTest::newRow("F9 while a menu is open does nothing")
        << QKeySequence(Qt::Key_F9) << B::Idle << none << 0 << Blocker::Menu << -1 << P::Stopped << 0;
    QTest::newRow("Esc while a menu is open closes only the menu")
        << esc << B::Single << none << 0 << Blocker::Menu << 1 << P::Stopped << 0;
    QTest::newRow("F1 while the error box is open starts Eröffnungsmusik")
        << QKeySequence(Qt::Key_F1) << B::Idle << none << 0 << Blocker::ErrorBox << 0 << P::Stopped << 1;
    QTest::newRow("Esc while the error box is open stops the single title")
        << esc << B::SingleAndBackground << none << 0 << Blocker::ErrorBox << -1 << P::Background << 0;
    QTest::newRow("F9 while the error box is open starts the background list")
        << QKeySequence(Qt::Key_F9) << B::Idle << none << 0 << Blocker::ErrorBox << -1 << P::Background << 0;
    QTest::newRow("F3 while a notice is shown starts Siegerfanfare")
        << QKeySequence(Qt::Key_F3) << B::Single << none << 0 << Blocker::Notice << 2 << P::Stopped << 1;
    QTest::newRow("Shift+Esc while a notice is shown stops both")
        << shiftEsc << B::SingleAndBackground << none << 0 << Blocker::Notice << -1 << P::Stopped << 0;
    // clang-format on
}

void TestKeys::keyFromState() {
    QFETCH(QKeySequence, key);
    QFETCH(Before, before);
    QFETCH(QString, focus);
    QFETCH(int, repeats);
    QFETCH(Blocker, blocker);
    QFETCH(int, single);
    QFETCH(Player, music);
    QFETCH(int, singleStarts);

    OfflineDeskWindow w;
    TfrmMusik& frm = *w.frm;
    bringTo(frm, before);
    settle(w);
    QSignalSpy starts(frm.MediaPlayer1, &MediaPlayer::playStarted);

    QWidget* target = focus.isEmpty() ? &frm : frm.findChild<QWidget*>(focus);
    QVERIFY(target);
    target->setFocus();
    switch (blocker) {
    case Blocker::None:
        pressKey(target, key, repeats);
        break;
    case Blocker::Dialog: {
        bool pressed = false;
        answerNextModal([&](QWidget* dialog) {
            pressKey(dialog, key);
            pressed = true;
            if (dialog->isVisible()) static_cast<QDialog*>(dialog)->reject();
        });
        frm.btnEinstellungenClick(&frm);
        QVERIFY(pressed);
        break;
    }
    case Blocker::ErrorBox: {
        bool pressed = false;
        answerNextModal([&](QWidget* box) {
            pressKey(box, key);
            pressed = true;
            box->close();
        });
        Application::ShowException(Exception("Die Datei kann nicht geöffnet werden"));
        QVERIFY(pressed);
        break;
    }
    case Blocker::Notice:
        Notice::tell("Fehler", "Übersprungen", &frm);
        QVERIFY(Notice::current()->isVisible());
        // It takes no focus: the key goes where the operator left it.
        QCOMPARE(QApplication::activeWindow(), &frm);
        pressKey(QApplication::focusWidget() ? QApplication::focusWidget() : target, key);
        break;
    case Blocker::Menu: {
        QMenu* menu = frm.PopupHintergrundMusik;
        menu->popup(frm.mapToGlobal(QPoint(400, 100)));
        QTRY_VERIFY(QApplication::activePopupWidget() == menu);
        pressKey(menu, key);
        menu->close();
        break;
    }
    }
    settle(w);

    QCOMPARE(starts.count(), singleStarts);
    const QString singles =
        single < 0 ? idleDeviation(frm, w.folder) : playingDeviation(frm, w.folder, single);
    QVERIFY2(singles.isEmpty(), qPrintable(singles));
    VERIFY_STATE(frm, music);
}

// A nervous double press must not start the jingle twice; a deliberate second press later
// starts it again from the beginning.
void TestKeys::secondPressWithinTheGuardActsOnce() {
    OfflineDeskWindow w;
    TfrmMusik& frm = *w.frm;
    QSignalSpy starts(frm.MediaPlayer1, &MediaPlayer::playStarted);
    QElapsedTimer sinceFirst;
    sinceFirst.start();
    pressKey(&frm, QKeySequence(Qt::Key_F2));
    pressKey(&frm, QKeySequence(Qt::Key_F2));
    const qint64 secondAfter = sinceFirst.elapsed();
    settle(w);
    if (secondAfter >= Commands::guardMs)
        QSKIP("the machine took longer than the guard between two presses");
    QCOMPARE(starts.count(), 1);

    // The guard is kept on the steady clock, not the players'.
    QTest::qWait(int(Commands::guardMs - sinceFirst.elapsed()) + 50);
    pressKey(&frm, QKeySequence(Qt::Key_F2));
    QTRY_COMPARE(starts.count(), 2);
    const QString playing = playingDeviation(frm, w.folder, 1);
    QVERIFY2(playing.isEmpty(), qPrintable(playing));
}

// A key and a start from OSC (or a global key) of the same slot within the guard start it
// once, also while the notice of a passed-over song is shown.
void TestKeys::oneGuardAcrossTriggers_data() {
    QTest::addColumn<Trigger>("first");
    QTest::addColumn<Trigger>("second");
    QTest::addColumn<bool>("passedOver");

    for (bool passedOver : {false, true}) {
        const char* notice = passedOver ? ", the notice of a passed-over song shown" : "";
        QTest::addRow("window key, then OSC%s", notice)
            << Trigger::Window << Trigger::Osc << passedOver;
        QTest::addRow("OSC, then window key%s", notice)
            << Trigger::Osc << Trigger::Window << passedOver;
        QTest::addRow("global key, then window key%s", notice)
            << Trigger::Global << Trigger::Window << passedOver;
    }
    QTest::newRow("remote, then OSC") << Trigger::Remote << Trigger::Osc << false;
}

void TestKeys::oneGuardAcrossTriggers() {
    QFETCH(Trigger, first);
    QFETCH(Trigger, second);
    QFETCH(bool, passedOver);

    OfflineDeskWindow w;
    TfrmMusik& frm = *w.frm;
    if (passedOver) passOverASong(w);
    QSignalSpy starts(frm.MediaPlayer1, &MediaPlayer::playStarted);
    QElapsedTimer sinceFirst;
    sinceFirst.start();
    startEinritt(frm, first);
    startEinritt(frm, second);
    const qint64 secondAfter = sinceFirst.elapsed();
    settle(w);
    if (secondAfter >= Commands::guardMs)
        QSKIP("the machine took longer than the guard between the two starts");
    QCOMPARE(starts.count(), 1);
    const QString playing = playingDeviation(frm, w.folder, 1);
    QVERIFY2(playing.isEmpty(), qPrintable(playing));
    VERIFY_STATE(frm, passedOver ? Player::Background : Player::Stopped);
}

// The program's own boxes hold back no trigger; a dialog that takes typing pauses the window
// keys alone.
void TestKeys::triggerWhileABoxIsOpen_data() {
    QTest::addColumn<Box>("box");
    QTest::addColumn<Trigger>("trigger");
    QTest::addColumn<bool>("starts");

    const std::pair<Trigger, const char*> triggers[] = {{Trigger::Window, "window key"},
                                                        {Trigger::Global, "global key"},
                                                        {Trigger::Osc, "OSC"},
                                                        {Trigger::Remote, "remote"}};
    for (const auto& [trigger, name] : triggers) {
        QTest::addRow("%s while the notice of a passed-over song is shown", name)
            << Box::Notice << trigger << true;
        QTest::addRow("%s while the error box is open", name) << Box::ErrorBox << trigger << true;
        QTest::addRow("%s while \"Einstellungen\" is open", name)
            << Box::Settings << trigger << (trigger != Trigger::Window);
    }
}

void TestKeys::triggerWhileABoxIsOpen() {
    QFETCH(Box, box);
    QFETCH(Trigger, trigger);
    QFETCH(bool, starts);

    OfflineDeskWindow w;
    TfrmMusik& frm = *w.frm;
    QSignalSpy started(frm.MediaPlayer1, &MediaPlayer::playStarted);
    bool stillOpen = false;
    if (box == Box::Notice) {
        passOverASong(w);
        QCOMPARE(QApplication::activeWindow(), &frm);
        startEinritt(frm, trigger);
        stillOpen = Notice::current() && Notice::current()->isVisible();
    } else {
        answerNextModal([&](QWidget* dialog) {
            if (trigger == Trigger::Window)
                pressKey(dialog, QKeySequence(Qt::Key_F2));
            else
                startEinritt(frm, trigger);
            settle(w);
            stillOpen = dialog->isVisible();
            dialog->close();
        });
        if (box == Box::ErrorBox)
            Application::ShowException(Exception("Die Datei kann nicht geöffnet werden"));
        else
            frm.btnEinstellungenClick(&frm);
    }
    settle(w);
    QVERIFY2(stillOpen, "the box closed");
    QCOMPARE(started.count(), starts ? 1 : 0);
    const QString singles =
        starts ? playingDeviation(frm, w.folder, 1) : idleDeviation(frm, w.folder);
    QVERIFY2(singles.isEmpty(), qPrintable(singles));
}

void TestKeys::hintsNameTheKeys() {
    OfflineDeskWindow w;
    TfrmMusik& frm = *w.frm;
    for (const SlotRow& row : slotRows) {
        QVERIFY(row.play.in(frm)->toolTip().contains(keyText(row.key)));
        QVERIFY(row.stop.in(frm)->toolTip().contains("Esc"));
    }
    for (const ListRow& row : listRows) {
        QVERIFY(row.play.in(frm)->toolTip().contains(keyText(row.key)));
        QVERIFY(row.stop.in(frm)->toolTip().contains("F11"));
    }
    QCOMPARE(frm.btnPlayEinritt->toolTip(),
             QString::fromUtf8("spielt dem im Player angegebenen Song (F2)"));
    QCOMPARE(frm.btnMediaplayer2Stop->toolTip(),
             QString::fromUtf8("stoppt den Song (F11; Umschalt+Esc stoppt beide Player)"));

    // The hints follow the keys the operator assigns.
    Options changed = frm.options;
    changed.windowKey[indexOf(Command::StartEinritt)] = QKeySequence(Qt::Key_F6);
    changed.windowKey[indexOf(Command::StopAll)] = QKeySequence();
    frm.setOptions(changed);
    QCOMPARE(frm.btnPlayEinritt->toolTip(),
             QString::fromUtf8("spielt dem im Player angegebenen Song (F6)"));
    QCOMPARE(frm.btnMediaplayer2Stop->toolTip(), QString::fromUtf8("stoppt den Song (F11)"));
}

MUSIK_TEST_MAIN(TestKeys)
#include "tst_keys.moc"
