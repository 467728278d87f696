// Keys the operator assigns: key texts in the settings file (today's keys when there are none,
// no key for an empty text, the default with a log line for a text that names no key, one
// holder for a key two commands are given), keys set on the page "Tasten" by pressing them and
// kept through the settings file, a key that another command has or a global key without Ctrl,
// Alt or the Windows key refused with a message saying why, such a global key from the file
// kept but not taken, and a cleared key that acts no more.
#include "deskwindow.h"

#include "commands/commands.h"
#include "desk/keybutton.h"
#include "desk/keys.h"
#include "desk/settingsdialog.h"
#include "platform/profilefile.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QTabWidget>

namespace {
// Opens the dialog on its page "Tasten", runs `act` on it, and closes it with Cancel if `act`
// left it open.
void withKeysPage(TfrmMusik& frm, const std::function<void(SettingsDialog*)>& act) {
    bool opened = false;
    answerNextModal([&](QWidget* w) {
        auto* dialog = qobject_cast<SettingsDialog*>(w);
        if (!dialog) qFatal("expected the settings dialog, got %s", w->metaObject()->className());
        auto* tabs = dialog->findChild<QTabWidget*>("tabEinstellungen");
        tabs->setCurrentWidget(dialog->findChild<QWidget*>("pageTasten"));
        opened = true;
        act(dialog);
        if (dialog->isVisible()) dialog->reject();
    });
    frm.btnEinstellungenClick(&frm);
    QVERIFY(opened);
}

QString notGlobal(const QString& key) {
    return key + QString::fromUtf8(" geht nicht als globale Taste: Sie nähme dem Programm, das "
                                   "gerade den Fokus hat, diese Taste weg. Eine globale Taste "
                                   "braucht Strg, Alt oder die Windows-Taste; Umschalt allein "
                                   "reicht nicht.");
}

KeyButton* keyButton(SettingsDialog* dialog, const QString& settingsKey) {
    auto* button = dialog->findChild<KeyButton*>("btn" + settingsKey);
    if (!button) qFatal("no button for %s", qPrintable(settingsKey));
    return button;
}

// Clicks the button, sees it wait, and presses `key`.
void pressOn(KeyButton* button, const QKeySequence& key) {
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(button->text(), QString::fromUtf8("Taste drücken …"));
    const QKeyCombination c = key[0];
    QTest::keyClick(button, c.key(), c.keyboardModifiers());
}

void clickOk(SettingsDialog* dialog) {
    QTest::mouseClick(dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok),
                      Qt::LeftButton);
}

QByteArray stored(const ProgramFolder& folder, const QByteArray& key) {
    return ProfileFile(folder.settingsPath()).ReadString("Musik", key, "fehlt");
}

QKeySequence keyOf(const QString& portable) {
    return QKeySequence::fromString(portable, QKeySequence::PortableText);
}

// Presses `key` at the window and tells which slot plays then, -1 for none.
int slotStartedBy(OfflineWindow& frm, const QKeySequence& key) {
    frm.activateWindow();
    if (!QTest::qWaitForWindowActive(&frm)) qFatal("the window did not become active");
    pressKey(&frm, key);
    frm.advanceMs(250);
    for (int i = 0; i < 4; ++i)
        if (slotRows[i].stop.in(frm)->isEnabled()) return i;
    return -1;
}
} // namespace

class TestKeyAssignment : public QObject {
    Q_OBJECT
private slots:
    void keysFromTheFile_data();
    void keysFromTheFile();
    void assignedKeyRoundTrips_data();
    void assignedKeyRoundTrips();
    void keyIsRefusedWithItsReason_data();
    void keyIsRefusedWithItsReason();
    void bareGlobalKeyFromTheFileIsNotTaken_data();
    void bareGlobalKeyFromTheFileIsNotTaken();
    void clearedKeyActsNoMoreAndIsFree();
};

void TestKeyAssignment::keysFromTheFile_data() {
    QTest::addColumn<QByteArray>("lines");
    QTest::addColumn<QString>("window");  // Einritt's window key, portable text
    QTest::addColumn<QString>("global");  // Einritt's global key
    QTest::addColumn<QString>("opening"); // Eröffnungsmusik's window key
    QTest::addColumn<QString>("logged");  // a warning the file gives, empty for none
    QTest::addColumn<QString>("pressed"); // a key pressed at the window
    QTest::addColumn<int>("started");     // the slot it starts, -1 none

    // clang-format off
    QTest::newRow("no key in the file: today's keys, global ones with Ctrl+Shift")
        << QByteArray() << "F2" << "Ctrl+Shift+F2" << "F1" << "" << "F2" << 1;
    QTest::newRow("TasteEinritt=Ctrl+E")
        << QByteArray("TasteEinritt=Ctrl+E\r\n") << "Ctrl+E" << "Ctrl+Shift+F2" << "F1" << "" << "Ctrl+E" << 1;
    QTest::newRow("TasteEinritt=Ctrl+E: F2 does nothing")
        << QByteArray("TasteEinritt=Ctrl+E\r\n") << "Ctrl+E" << "Ctrl+Shift+F2" << "F1" << "" << "F2" << -1;
    QTest::newRow("written in small letters")
        << QByteArray("GlobalTasteEinritt=ctrl+alt+shift+e\r\n") << "F2" << "Ctrl+Alt+Shift+E" << "F1" << "" << "F2" << 1;
    QTest::newRow("TasteEinritt empty: no key")
        << QByteArray("TasteEinritt=\r\nGlobalTasteEinritt=\r\n") << "" << "" << "F1" << "" << "F2" << -1;
    QTest::newRow("TasteEinritt=F1 takes F1 from Eröffnungsmusik's default")
        << QByteArray("TasteEinritt=F1\r\n") << "F1" << "Ctrl+Shift+F2" << ""
        << "TasteEroeffnung: F1 hat schon Einritt starten - hier gilt keine Taste" << "F1" << 1;
    QTest::newRow("a key the file gives twice stays with the first")
        << QByteArray("TasteEroeffnung=F7\r\nTasteEinritt=F7\r\n") << "" << "Ctrl+Shift+F2" << "F7"
        << QString::fromUtf8("TasteEinritt: F7 hat schon Eröffnungsmusik starten - hier gilt keine Taste") << "F7" << 0;
    QTest::newRow("German key names are no key text: the default")
        << QByteArray("TasteEinritt=Strg+F2\r\n") << "F2" << "Ctrl+Shift+F2" << "F1"
        << "TasteEinritt=Strg+F2 in der INI-Datei ist keine Taste: es gilt F2" << "F2" << 1;
    QTest::newRow("two keys are no key text: the default")
        << QByteArray("GlobalTasteEinritt=Ctrl+Shift+F2, F3\r\n") << "F2" << "Ctrl+Shift+F2" << "F1"
        << "GlobalTasteEinritt=Ctrl+Shift+F2, F3 in der INI-Datei ist keine Taste: es gilt Strg+Umschalt+F2"
        << "F2" << 1;
    QTest::newRow("a modifier alone is no key: the default")
        << QByteArray("TasteEinritt=Shift\r\n") << "F2" << "Ctrl+Shift+F2" << "F1"
        << "TasteEinritt=Shift in der INI-Datei ist keine Taste: es gilt F2" << "F2" << 1;
    // clang-format on
}

void TestKeyAssignment::keysFromTheFile() {
    QFETCH(QByteArray, lines);
    QFETCH(QString, window);
    QFETCH(QString, global);
    QFETCH(QString, opening);
    QFETCH(QString, logged);
    QFETCH(QString, pressed);
    QFETCH(int, started);

    if (!logged.isEmpty()) QTest::ignoreMessage(QtWarningMsg, qPrintable(logged));
    OfflineDeskWindow w(lines);
    const Options& o = w.frm->options;
    QCOMPARE(o.windowKey[indexOf(Command::StartEinritt)], keyOf(window));
    QCOMPARE(o.globalKey[indexOf(Command::StartEinritt)], keyOf(global));
    QCOMPARE(o.windowKey[indexOf(Command::StartEroeffnung)], keyOf(opening));
    QCOMPARE(slotStartedBy(w.offline(), keyOf(pressed)), started);
}

void TestKeyAssignment::assignedKeyRoundTrips_data() {
    QTest::addColumn<QString>("settingsKey");
    QTest::addColumn<QKeySequence>("key");
    QTest::addColumn<QByteArray>("text"); // in the file
    QTest::addColumn<QString>("shown");   // on the button

    QTest::newRow("TasteEinritt") << "TasteEinritt" << QKeySequence(Qt::CTRL | Qt::Key_E)
                                  << QByteArray("Ctrl+E") << "Strg+E";
    QTest::newRow("GlobalTasteEinritt")
        << "GlobalTasteEinritt" << QKeySequence(Qt::CTRL | Qt::ALT | Qt::SHIFT | Qt::Key_E)
        << QByteArray("Ctrl+Alt+Shift+E") << "Strg+Alt+Umschalt+E";
    // Keys that a dialog would otherwise take are the key wanted while the button waits.
    QTest::newRow("TasteHintergrund Return")
        << "TasteHintergrund" << QKeySequence(Qt::Key_Return) << QByteArray("Return") << "Return";
    QTest::newRow("TasteAllesStopp Shift+Tab")
        << "TasteAllesStopp" << QKeySequence(Qt::SHIFT | Qt::Key_Tab) << QByteArray("Shift+Tab")
        << "Umschalt+Tab";
    QTest::newRow("TasteMusikStopp Pause")
        << "TasteMusikStopp" << QKeySequence(Qt::Key_Pause) << QByteArray("Pause") << "Pause";
    // A letter alone is a window key like any other; a global key needs one modifier of three.
    QTest::newRow("TasteEinritt S")
        << "TasteEinritt" << QKeySequence(Qt::Key_S) << QByteArray("S") << "S";
    QTest::newRow("GlobalTasteEinritt Alt+S")
        << "GlobalTasteEinritt" << QKeySequence(Qt::ALT | Qt::Key_S) << QByteArray("Alt+S")
        << "Alt+S";
    QTest::newRow("GlobalTasteEhrenrunde with the Windows key")
        << "GlobalTasteEhrenrunde" << QKeySequence(Qt::META | Qt::Key_F4) << QByteArray("Meta+F4")
        << "Meta+F4";
    QTest::newRow("GlobalTasteHintergrund Ctrl+9")
        << "GlobalTasteHintergrund" << QKeySequence(Qt::CTRL | Qt::Key_9) << QByteArray("Ctrl+9")
        << "Strg+9";
}

void TestKeyAssignment::assignedKeyRoundTrips() {
    QFETCH(QString, settingsKey);
    QFETCH(QKeySequence, key);
    QFETCH(QByteArray, text);
    QFETCH(QString, shown);

    OfflineDeskWindow w;
    withKeysPage(*w.frm, [&](SettingsDialog* d) {
        KeyButton* button = keyButton(d, settingsKey);
        pressOn(button, key);
        QVERIFY2(d->isVisible(), "the key closed the dialog");
        QCOMPARE(button->text(), shown);
        clickOk(d);
        QVERIFY(!d->isVisible());
    });
    QCOMPARE(stored(w.folder, settingsKey.toUtf8()), text);
    // Every other key is written as it was.
    QCOMPARE(stored(w.folder, "TasteSieger"), QByteArray("F3"));
    QCOMPARE(stored(w.folder, "GlobalTasteSieger"), QByteArray("Ctrl+Shift+F3"));

    TfrmMusik next;
    withKeysPage(next,
                 [&](SettingsDialog* d) { QCOMPARE(keyButton(d, settingsKey)->text(), shown); });
}

void TestKeyAssignment::keyIsRefusedWithItsReason_data() {
    QTest::addColumn<QString>("settingsKey");
    QTest::addColumn<QKeySequence>("key");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");   // on the button afterwards
    QTest::addColumn<QByteArray>("kept"); // in the file after OK

    QTest::newRow("F1 for Einritt is Eröffnungsmusik's")
        << "TasteEinritt" << QKeySequence(Qt::Key_F1)
        << QString::fromUtf8("F1 hat schon „Eröffnungsmusik starten“. Bitte dort zuerst löschen.")
        << "F2" << QByteArray("F2");
    QTest::newRow("Ctrl+Shift+F8 for the global key of Einritt stops both players")
        << "GlobalTasteEinritt" << QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F8)
        << QString::fromUtf8(
               "Strg+Umschalt+F8 hat schon „Beide Player stoppen“. Bitte dort zuerst löschen.")
        << "Strg+Umschalt+F2" << QByteArray("Ctrl+Shift+F2");
    QTest::newRow("Esc for the music's stop is the single titles'")
        << "TasteMusikStopp" << QKeySequence(Qt::Key_Escape)
        << QString::fromUtf8("Esc hat schon „Einzeltitel stoppen“. Bitte dort zuerst löschen.")
        << "F11" << QByteArray("F11");
    QTest::newRow("Ctrl+, opens the settings")
        << "TasteSieger" << QKeySequence(Qt::CTRL | Qt::Key_Comma)
        << QString::fromUtf8("Strg+, öffnet die Einstellungen.") << "F3" << QByteArray("F3");
    // Grabbed, these would be taken from the program that has the focus.
    QTest::newRow("F2 alone as a global key")
        << "GlobalTasteEinritt" << QKeySequence(Qt::Key_F2) << notGlobal("F2") << "Strg+Umschalt+F2"
        << QByteArray("Ctrl+Shift+F2");
    QTest::newRow("S alone as a global key")
        << "GlobalTasteSieger" << QKeySequence(Qt::Key_S) << notGlobal("S") << "Strg+Umschalt+F3"
        << QByteArray("Ctrl+Shift+F3");
    QTest::newRow("Shift is no modifier for a global key")
        << "GlobalTasteAllesStopp" << QKeySequence(Qt::SHIFT | Qt::Key_S) << notGlobal("Umschalt+S")
        << "Strg+Umschalt+F8" << QByteArray("Ctrl+Shift+F8");
    QTest::newRow("Shift+Tab as a global key")
        << "GlobalTasteMusikStopp" << QKeySequence(Qt::SHIFT | Qt::Key_Tab)
        << notGlobal("Umschalt+Tab") << "Strg+Umschalt+F11" << QByteArray("Ctrl+Shift+F11");
    // No other command has Esc among the global keys: it is refused for want of a modifier.
    QTest::newRow("Esc alone, though free among the global keys")
        << "GlobalTasteEinzeltitelStopp" << QKeySequence(Qt::Key_Escape) << notGlobal("Esc")
        << "Strg+Umschalt+F5" << QByteArray("Ctrl+Shift+F5");
}

void TestKeyAssignment::keyIsRefusedWithItsReason() {
    QFETCH(QString, settingsKey);
    QFETCH(QKeySequence, key);
    QFETCH(QString, message);
    QFETCH(QString, shown);
    QFETCH(QByteArray, kept);

    OfflineDeskWindow w;
    withKeysPage(*w.frm, [&](SettingsDialog* d) {
        QString title, text;
        acceptNextMessageBox(&title, &text);
        pressOn(keyButton(d, settingsKey), key);
        QCOMPARE(text, message);
        QCOMPARE(keyButton(d, settingsKey)->text(), shown);
        clickOk(d);
    });
    QCOMPARE(stored(w.folder, settingsKey.toUtf8()), kept);
}

void TestKeyAssignment::bareGlobalKeyFromTheFileIsNotTaken_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("shown");
    QTest::newRow("F2") << QByteArray("F2") << "F2";
    QTest::newRow("s") << QByteArray("s") << "S";
    QTest::newRow("Shift+S") << QByteArray("Shift+S") << "Umschalt+S";
}

// Written into the file by hand: kept there and shown, but never asked of the desktop; the
// log and the page "Tasten" say why. Whether a grab follows is seen on X11 (tst_globalkeys).
void TestKeyAssignment::bareGlobalKeyFromTheFileIsNotTaken() {
    QFETCH(QByteArray, text);
    QFETCH(QString, shown);

    QTest::ignoreMessage(QtWarningMsg,
                         qPrintable("GlobalTasteEinritt=" + keyOf(text).toString() +
                                    " in der INI-Datei bleibt ohne Wirkung. " + notGlobal(shown)));
    OfflineDeskWindow w("GlobaleTasten=1\r\nGlobalTasteEinritt=" + text + "\r\n");
    QCOMPARE(w.frm->options.globalKey[indexOf(Command::StartEinritt)], keyOf(text));
    withKeysPage(*w.frm, [&](SettingsDialog* d) {
        QCOMPARE(keyButton(d, "GlobalTasteEinritt")->text(), shown);
        QCOMPARE(d->findChild<QLabel*>("lblGlobalTasteEinritt")->text(),
                 shown +
                     QString::fromUtf8(" wirkt nicht global: ohne Strg, Alt oder Windows-Taste"));
        QCOMPARE(d->findChild<QLabel*>("lblGlobalTasteSieger")->text(), QString());
        clickOk(d);
    });
    QCOMPARE(stored(w.folder, "GlobalTasteEinritt"), keyOf(text).toString().toUtf8());
}

// Cleared, Esc stops the single titles no more and can start Einritt instead; it is taken as
// the key, not as the dialog's Cancel.
void TestKeyAssignment::clearedKeyActsNoMoreAndIsFree() {
    OfflineDeskWindow w;
    withKeysPage(*w.frm, [&](SettingsDialog* d) {
        QTest::mouseClick(d->findChild<QPushButton*>("btnTasteEinzeltitelStoppLoeschen"),
                          Qt::LeftButton);
        QCOMPARE(keyButton(d, "TasteEinzeltitelStopp")->text(), QString("keine"));
        QTest::mouseClick(d->findChild<QPushButton*>("btnGlobalTasteEinzeltitelStoppLoeschen"),
                          Qt::LeftButton);
        pressOn(keyButton(d, "TasteEinritt"), QKeySequence(Qt::Key_Escape));
        QVERIFY2(d->isVisible(), "Esc closed the dialog");
        QCOMPARE(keyButton(d, "TasteEinritt")->text(), QString("Esc"));
        clickOk(d);
    });
    QCOMPARE(stored(w.folder, "TasteEinzeltitelStopp"), QByteArray());
    QCOMPARE(stored(w.folder, "GlobalTasteEinzeltitelStopp"), QByteArray());
    QCOMPARE(stored(w.folder, "TasteEinritt"), QByteArray("Esc"));

    OfflineWindow& frm = w.offline();
    QCOMPARE(slotStartedBy(frm, QKeySequence(Qt::Key_Escape)), 1);
    // F2 is no key any more, and Esc, now Einritt's, does not stop it.
    QCOMPARE(slotStartedBy(frm, QKeySequence(Qt::Key_F2)), 1);
    // The guard is kept on the steady clock, not the players'.
    QTest::qWait(Commands::guardMs);
    QSignalSpy starts(frm.MediaPlayer1, &MediaPlayer::playStarted);
    QCOMPARE(slotStartedBy(frm, QKeySequence(Qt::Key_Escape)), 1);
    QCOMPARE(starts.count(), 1);
}

MUSIK_TEST_MAIN(TestKeyAssignment)
#include "tst_keyassignment.moc"
