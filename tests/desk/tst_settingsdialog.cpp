// The dialog "Einstellungen": each field round-trips through the settings file, other keys
// and sections stay, values out of range (or not numbers, or device names that would break
// their line) are refused with a message, and values out of range in the file come back
// clamped, those that are no numbers at all as the default.
#include "deskwindow.h"

#include "desk/settingsdialog.h"
#include "platform/profilefile.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <cmath>

namespace {
const QByteArray others = "[Andere]\r\nWert=1\r\n";
const QByteArray later = "[Zuletzt]\r\nX=y\r\n";
// Every option away from its default, so that a change and a kept value both show.
const QByteArray musik = "[Musik]\r\nFremd=bleibt\r\nAusblenden=300\r\nGlobaleTasten=0\r\n"
                         "AusgabeEinzeltitel=\r\nAusgabeMusik=Saal rechts\r\nAbsenken=6\r\n"
                         "LautheitEinzeltitel=\r\nLautheitMusik=-18\r\nProtokoll=1\r\n";

// Opens the dialog from the window, runs `act` on it while it is open, and closes it with
// Cancel if `act` left it open.
void withDialog(TfrmMusik& frm, const std::function<void(SettingsDialog*)>& act) {
    bool opened = false;
    answerNextModal([&](QWidget* w) {
        auto* dialog = qobject_cast<SettingsDialog*>(w);
        if (!dialog) qFatal("expected the settings dialog, got %s", w->metaObject()->className());
        opened = true;
        act(dialog);
        if (dialog->isVisible()) dialog->reject();
    });
    frm.btnEinstellungenClick(&frm);
    QVERIFY(opened);
}

void clickOk(SettingsDialog* dialog) {
    QTest::mouseClick(dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok),
                      Qt::LeftButton);
}

// What a field shows: its text, or "true"/"false" for a check box.
QString shownIn(QWidget* field) {
    if (auto* edit = qobject_cast<QLineEdit*>(field)) return edit->text();
    if (auto* box = qobject_cast<QComboBox*>(field)) return box->currentText();
    if (auto* check = qobject_cast<QCheckBox*>(field)) return check->isChecked() ? "true" : "false";
    qFatal("unknown field %s", qPrintable(field->objectName()));
}

void enter(QWidget* field, const QString& value) {
    if (auto* check = qobject_cast<QCheckBox*>(field)) {
        if (check->isChecked() != (value == "true")) QTest::mouseClick(check, Qt::LeftButton);
        return;
    }
    QLineEdit* edit = qobject_cast<QLineEdit*>(field);
    if (auto* box = qobject_cast<QComboBox*>(field)) {
        // A box of fixed choices: the choice is picked, not typed.
        if (!box->isEditable()) {
            box->setCurrentIndex(box->findText(value));
            return;
        }
        edit = box->lineEdit();
    }
    edit->selectAll();
    edit->del();
    // A line break cannot be typed into a line: it comes with text pasted from elsewhere.
    if (value.contains('\n')) {
        QGuiApplication::clipboard()->setText(value);
        edit->paste();
        return;
    }
    QTest::keyClicks(edit, value);
}

QString shownAfterOpening(TfrmMusik& frm, const QString& field) {
    QString shown;
    withDialog(frm, [&](SettingsDialog* d) { shown = shownIn(d->findChild<QWidget*>(field)); });
    return shown;
}
} // namespace

class TestSettingsDialog : public QObject {
    Q_OBJECT
private slots:
    void fieldRoundTrips_data();
    void fieldRoundTrips();
    void outOfRangeIsRefused_data();
    void outOfRangeIsRefused();
    void firstWrongFieldIsNamed_data();
    void firstWrongFieldIsNamed();
    void outOfRangeInTheFileIsClamped_data();
    void outOfRangeInTheFileIsClamped();
    void buttonAndKeyOpenItAndCancelWritesNothing();
};

void TestSettingsDialog::fieldRoundTrips_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QString>("shown"); // in the dialog of the next start

    QTest::newRow("Ausblenden") << "edtAusblenden"
                                << "2500" << QByteArray("Ausblenden") << QByteArray("2500")
                                << "2500";
    QTest::newRow("GlobaleTasten")
        << "chkGlobaleTasten"
        << "true" << QByteArray("GlobaleTasten") << QByteArray("1") << "true";
    QTest::newRow("AusgabeEinzeltitel typed") << "cbxAusgabeEinzeltitel"
                                              << "Saal links" << QByteArray("AusgabeEinzeltitel")
                                              << QByteArray("Saal links") << "Saal links";
    QTest::newRow("AusgabeMusik back to the system default")
        << "cbxAusgabeMusik"
        << "Systemstandard" << QByteArray("AusgabeMusik") << QByteArray() << "Systemstandard";
    QTest::newRow("AusgabeVorhoeren typed") << "cbxAusgabeVorhoeren"
                                            << "Kopfhoerer" << QByteArray("AusgabeVorhoeren")
                                            << QByteArray("Kopfhoerer") << "Kopfhoerer";
    QTest::newRow("Absenken") << "edtAbsenken"
                              << "12" << QByteArray("Absenken") << QByteArray("12") << "12";
    QTest::newRow("LautheitEinzeltitel with a decimal comma")
        << "edtLautheitEinzeltitel"
        << "-23,5" << QByteArray("LautheitEinzeltitel") << QByteArray("-23.5") << "-23,5";
    QTest::newRow("LautheitMusik emptied: off")
        << "edtLautheitMusik"
        << "" << QByteArray("LautheitMusik") << QByteArray() << "";
    QTest::newRow("Protokoll off")
        << "chkProtokoll"
        << "false" << QByteArray("Protokoll") << QByteArray("0") << "false";
    QTest::newRow("BeendenNachfragen off")
        << "chkBeendenNachfragen"
        << "false" << QByteArray("BeendenNachfragen") << QByteArray("0") << "false";
    QTest::newRow("ListenAnzeige Titel")
        << "cbxListenAnzeige"
        << "Titel" << QByteArray("ListenAnzeige") << QByteArray("Titel") << "Titel";
    QTest::newRow("OSC on") << "chkOSC"
                            << "true" << QByteArray("OSC") << QByteArray("1") << "true";
    QTest::newRow("OSCPort") << "edtOSCPort"
                             << "9100" << QByteArray("OSCPort") << QByteArray("9100") << "9100";
    QTest::newRow("OSCNetz while OSC is off needs no sender")
        << "chkOSCNetz"
        << "true" << QByteArray("OSCNetz") << QByteArray("1") << "true";
    QTest::newRow("OSCErlaubt, an address and a subnet")
        << "edtOSCErlaubt"
        << "192.168.1.20, 10.0.0.0/8" << QByteArray("OSCErlaubt")
        << QByteArray("192.168.1.20, 10.0.0.0/8") << "192.168.1.20, 10.0.0.0/8";
}

void TestSettingsDialog::fieldRoundTrips() {
    QFETCH(QString, field);
    QFETCH(QString, input);
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, stored);
    QFETCH(QString, shown);

    ProgramFolder folder;
    folder.write("hufklang.INI", others + musik + later);
    OfflineWindow frm;
    QSignalSpy changed(&frm, &TfrmMusik::optionsChanged);
    withDialog(frm, [&](SettingsDialog* d) {
        enter(d->findChild<QWidget*>(field), input);
        clickOk(d);
        QVERIFY(!d->isVisible());
    });
    QCOMPARE(changed.count(), 1);

    const QByteArray file = folder.read("hufklang.INI");
    QCOMPARE(ProfileFile(folder.settingsPath()).ReadString("Musik", key, "missing"), stored);
    QVERIFY(file.startsWith(others + "[Musik]\r\nFremd=bleibt\r\n"));
    QVERIFY(file.endsWith(later));

    OfflineWindow next;
    QCOMPARE(shownAfterOpening(next, field), shown);
}

void TestSettingsDialog::outOfRangeIsRefused_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("message");

    const QString fade =
        "Ausblenden: bitte eine ganze Zahl von 0 bis 10000 Millisekunden eingeben.";
    const QString duck = "Absenken: bitte eine ganze Zahl von 0 bis 40 dB eingeben.";
    const QString lufs = "bitte eine Zahl von -40 bis -5 LUFS eingeben oder das Feld leer lassen.";
    QTest::newRow("Ausblenden above 10000") << "edtAusblenden"
                                            << "10001" << fade;
    QTest::newRow("Ausblenden below 0") << "edtAusblenden"
                                        << "-1" << fade;
    QTest::newRow("Ausblenden empty") << "edtAusblenden"
                                      << "" << fade;
    QTest::newRow("Absenken above 40") << "edtAbsenken"
                                       << "41" << duck;
    QTest::newRow("Absenken not a number") << "edtAbsenken"
                                           << "viel" << duck;
    QTest::newRow("LautheitEinzeltitel below -40") << "edtLautheitEinzeltitel"
                                                   << "-40,5"
                                                   << "Lautheit Einzeltitel: " + lufs;
    QTest::newRow("LautheitMusik above -5") << "edtLautheitMusik"
                                            << "-4"
                                            << "Lautheit Musik: " + lufs;
    // It fails both comparisons with the range's ends.
    QTest::newRow("LautheitEinzeltitel nan") << "edtLautheitEinzeltitel"
                                             << "nan"
                                             << "Lautheit Einzeltitel: " + lufs;
    QTest::newRow("LautheitMusik inf") << "edtLautheitMusik"
                                       << "inf"
                                       << "Lautheit Musik: " + lufs;
    const QString device = ": bitte einen Gerätenamen ohne Zeilenumbruch eingeben.";
    QTest::newRow("AusgabeMusik pasted with a line break")
        << "cbxAusgabeMusik"
        << "Systemstandard\nLautheitMusik=nan"
        << "Ausgabe Hintergrund- und Pausenmusik" + device;
    QTest::newRow("AusgabeEinzeltitel pasted with a line break") << "cbxAusgabeEinzeltitel"
                                                                 << "Saal\r\nlinks"
                                                                 << "Ausgabe Einzeltitel" + device;
    QTest::newRow("AusgabeVorhoeren pasted with a line break") << "cbxAusgabeVorhoeren"
                                                               << "Kopf\nhörer"
                                                               << "Ausgabe Vorhören" + device;
    const QString port = "OSC-Port: bitte eine ganze Zahl von 1 bis 65535 eingeben.";
    QTest::newRow("OSCPort 0") << "edtOSCPort"
                               << "0" << port;
    QTest::newRow("OSCPort 65536") << "edtOSCPort"
                                   << "65536" << port;
    QTest::newRow("OSCErlaubt a name")
        << "edtOSCErlaubt"
        << "10.0.0.1, rechner"
        << "Erlaubte Absender: „rechner“ ist keine IP-Adresse. Bitte Adressen mit Komma getrennt "
           "eingeben.";
}

void TestSettingsDialog::outOfRangeIsRefused() {
    QFETCH(QString, field);
    QFETCH(QString, input);
    QFETCH(QString, message);

    ProgramFolder folder;
    folder.write("hufklang.INI", others + musik + later);
    OfflineWindow frm;
    const Options before = frm.options;
    QString title, text;
    withDialog(frm, [&](SettingsDialog* d) {
        enter(d->findChild<QWidget*>(field), input);
        acceptNextMessageBox(&title, &text);
        clickOk(d);
        QVERIFY2(d->isVisible(), "the dialog closed on a refused value");
    });
    QCOMPARE(title, QString("Einstellungen"));
    QCOMPARE(text, message);
    QCOMPARE(folder.read("hufklang.INI"), others + musik + later);
    QCOMPARE(frm.options.fadeMs, before.fadeMs);
    QCOMPARE(frm.options.duckDb, before.duckDb);
    QCOMPARE(frm.options.loudnessMusic, before.loudnessMusic);
    QCOMPARE(frm.options.loudnessSingles, before.loudnessSingles);
    QCOMPARE(frm.options.outputMusic, before.outputMusic);
    QCOMPARE(frm.options.outputSingles, before.outputSingles);
}

void TestSettingsDialog::firstWrongFieldIsNamed_data() {
    QTest::addColumn<QStringList>("entries"); // field=value, entered in this order
    QTest::addColumn<QString>("message");
    const QString port = "OSC-Port: bitte eine ganze Zahl von 1 bis 65535 eingeben.";
    QTest::newRow("Ausblenden before Absenken and OSCPort")
        << QStringList{"edtOSCPort=0", "edtAbsenken=41", "edtAusblenden=-1"}
        << "Ausblenden: bitte eine ganze Zahl von 0 bis 10000 Millisekunden eingeben.";
    QTest::newRow("LautheitMusik before AusgabeEinzeltitel")
        << QStringList{"cbxAusgabeEinzeltitel=Saal\nlinks", "edtLautheitMusik=-4"}
        << "Lautheit Musik: bitte eine Zahl von -40 bis -5 LUFS eingeben oder das Feld leer "
           "lassen.";
    QTest::newRow("AusgabeVorhoeren before OSCPort")
        << QStringList{"edtOSCPort=0", "cbxAusgabeVorhoeren=Kopf\nhörer"}
        << QString::fromUtf8("Ausgabe Vorhören: bitte einen Gerätenamen ohne Zeilenumbruch "
                             "eingeben.");
    // The sound system is asked about the pre-listen device only once every field reads well.
    QTest::newRow("OSCPort before the pre-listen device")
        << QStringList{"cbxAusgabeEinzeltitel=Saal", "cbxAusgabeVorhoeren=Saal", "edtOSCPort=0"}
        << port;
}

// With several fields wrong, the message names the first of them in the dialog's order.
void TestSettingsDialog::firstWrongFieldIsNamed() {
    QFETCH(QStringList, entries);
    QFETCH(QString, message);
    ProgramFolder folder;
    OfflineWindow frm;
    QString text;
    withDialog(frm, [&](SettingsDialog* d) {
        for (const QString& entry : entries) {
            const qsizetype at = entry.indexOf('=');
            enter(d->findChild<QWidget*>(entry.left(at)), entry.mid(at + 1));
        }
        acceptNextMessageBox(nullptr, &text);
        clickOk(d);
        QVERIFY(d->isVisible());
    });
    QCOMPARE(text, message);
}

void TestSettingsDialog::outOfRangeInTheFileIsClamped_data() {
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("logged"); // the log line of a value that is no number

    QTest::newRow("Ausblenden 20000") << QByteArray("Ausblenden=20000") << "edtAusblenden"
                                      << "10000"
                                      << "";
    QTest::newRow("Ausblenden -5") << QByteArray("Ausblenden=-5") << "edtAusblenden"
                                   << "0"
                                   << "";
    QTest::newRow("Absenken 99") << QByteArray("Absenken=99") << "edtAbsenken"
                                 << "40"
                                 << "";
    QTest::newRow("LautheitMusik -60") << QByteArray("LautheitMusik=-60") << "edtLautheitMusik"
                                       << "-40"
                                       << "";
    QTest::newRow("LautheitEinzeltitel 3")
        << QByteArray("LautheitEinzeltitel=3") << "edtLautheitEinzeltitel"
        << "-5"
        << "";
    // No number: off, as if the key were not there.
    QTest::newRow("LautheitEinzeltitel nan")
        << QByteArray("LautheitEinzeltitel=nan") << "edtLautheitEinzeltitel"
        << ""
        << "LautheitEinzeltitel=nan in der INI-Datei ist keine Zahl: Lautheit aus";
    QTest::newRow("LautheitMusik -inf")
        << QByteArray("LautheitMusik=-inf") << "edtLautheitMusik"
        << ""
        << "LautheitMusik=-inf in der INI-Datei ist keine Zahl: Lautheit aus";
    QTest::newRow("LautheitMusik text")
        << QByteArray("LautheitMusik=laut") << "edtLautheitMusik"
        << ""
        << "LautheitMusik=laut in der INI-Datei ist keine Zahl: Lautheit aus";
    QTest::newRow("ListenAnzeige unknown")
        << QByteArray("ListenAnzeige=Liste") << "cbxListenAnzeige"
        << "Pfad"
        << "ListenAnzeige=Liste in der INI-Datei ist unbekannt: Pfad";
    QTest::newRow("OSCPort 70000") << QByteArray("OSCPort=70000") << "edtOSCPort"
                                   << "65535"
                                   << "";
    QTest::newRow("OSCPort 0") << QByteArray("OSCPort=0") << "edtOSCPort"
                               << "1"
                               << "";
    QTest::newRow("OSCPort text") << QByteArray("OSCPort=neun") << "edtOSCPort"
                                  << "9000"
                                  << "";
}

void TestSettingsDialog::outOfRangeInTheFileIsClamped() {
    QFETCH(QByteArray, line);
    QFETCH(QString, field);
    QFETCH(QString, shown);
    QFETCH(QString, logged);

    ProgramFolder folder;
    folder.write("hufklang.INI", "[Musik]\r\n" + line + "\r\n");
    if (!logged.isEmpty()) QTest::ignoreMessage(QtWarningMsg, qPrintable(logged));
    OfflineWindow frm;
    QVERIFY(!frm.options.loudnessSingles || std::isfinite(*frm.options.loudnessSingles));
    QVERIFY(!frm.options.loudnessMusic || std::isfinite(*frm.options.loudnessMusic));
    QCOMPARE(shownAfterOpening(frm, field), shown);
}

void TestSettingsDialog::buttonAndKeyOpenItAndCancelWritesNothing() {
    OfflineDeskWindow w;
    const QByteArray before = w.folder.read("hufklang.INI");
    // The key first: without a window manager nothing gives the window the focus back after
    // the dialog has closed.
    for (bool byKey : {true, false}) {
        QString title;
        bool noteShown = false;
        answerNextModal([&](QWidget* dialog) {
            title = dialog->windowTitle();
            // The test runs without a window system, where the keys cannot be global.
            noteShown = !dialog->findChild<QLabel*>("lblGlobaleTasten")->isHidden();
            static_cast<QDialog*>(dialog)->reject();
        });
        if (byKey)
            pressKey(w.frm.get(), QKeySequence(Qt::CTRL | Qt::Key_Comma));
        else
            QTest::mouseClick(w.frm->btnEinstellungen, Qt::LeftButton);
        QTRY_VERIFY2(title == "Einstellungen", byKey ? "by key" : "by button");
        QVERIFY(noteShown);
    }
    QCOMPARE(w.folder.read("hufklang.INI"), before);
}

MUSIK_TEST_MAIN(TestSettingsDialog)
#include "tst_settingsdialog.moc"
