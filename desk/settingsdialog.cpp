// The dialog "Einstellungen", opened by the button "Einstellungen…" and by Ctrl+,.
#include "desk/settingsdialog.h"

#include "app/musik.h"
#include "audio/sdldevice.h"
#include "desk/globalkeys.h"
#include "desk/keyspage.h"
#include "desk/oscsettings.h"
#include "desk/remotesettings.h"
#include "platform/profilefile.h"
#include "prelisten/refusal.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTabWidget>
#include <QVBoxLayout>
#include <cmath>

namespace {
const QString systemDefault = QString::fromUtf8("Systemstandard");
// The pre-listen device has no default to fall back on: its first choice is none.
const QString noPrelisten = QString::fromUtf8("Aus");

template <typename W> W* named(W* w, const char* name) {
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

QComboBox* outputBox(const char* name, const QStringList& devices, const QString& current,
                     const QString& none = systemDefault) {
    auto* box = named(new QComboBox, name);
    box->setEditable(true);
    box->addItem(none);
    box->addItems(devices);
    box->setCurrentText(current.isEmpty() ? none : current);
    return box;
}

// The device a box names: empty for its first entry (the system's default, or none); nullopt
// for a name that would not stay on its line of the settings file (one pasted with a line
// break).
std::optional<QString> outputOf(const QComboBox* box) {
    const QString text = box->currentText().trimmed();
    if (!ProfileFile::fitsOnALine(text.toUtf8())) return std::nullopt;
    return text == box->itemText(0) ? QString() : text;
}

QString loudnessText(const std::optional<double>& lufs) {
    return lufs ? QString::number(*lufs).replace('.', ',') : QString();
}

// A whole number within [low, high]; nullopt otherwise.
std::optional<int> wholeNumber(const QString& text, int low, int high) {
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    if (!ok || value < low || value > high) return std::nullopt;
    return value;
}

// Empty means off; otherwise a number within the loudness range, with a comma or a point.
bool readLoudness(const QString& text, std::optional<double>& out) {
    const QString t = text.trimmed();
    if (t.isEmpty()) {
        out.reset();
        return true;
    }
    bool ok = false;
    const double value = QString(t).replace(',', '.').toDouble(&ok);
    // "nan" would pass both comparisons.
    if (!ok || !std::isfinite(value) || value < Options::minLoudness ||
        value > Options::maxLoudness)
        return false;
    out = value;
    return true;
}

// Gives the reason a value is refused; false, so that a reader can return it.
bool refuse(QString* message, const QString& reason) {
    *message = reason;
    return false;
}
} // namespace

SettingsDialog::SettingsDialog(TfrmMusik& window) : QDialog(&window), frm(window) {
    setObjectName("SettingsDialog");
    setWindowTitle("Einstellungen");
    makeOutputBoxes(frm.options);
    makeGeneralFields(frm.options);
    makeNetworkPages(frm.options);
    QDialogButtonBox* buttons = okAndCancel();
    QWidget* general = generalPage();
    keysPage = new KeysPage(frm);
    auto* tabs = named(new QTabWidget, "tabEinstellungen");
    tabs->addTab(general, "Allgemein");
    tabs->addTab(keysPage, "Tasten");
    tabs->addTab(osc, "OSC");
    tabs->addTab(remote, "Fernbedienung");

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs);
    layout->addWidget(buttons);
}

void SettingsDialog::makeOutputBoxes(const Options& o) {
    // Each device by the name that means it whatever order the devices come back in.
    const OutputDevices listed = SdlDevice::devices();
    QStringList devices;
    for (size_t i = 0; i < listed.all().size(); ++i)
        devices << listed.setting(i);
    cbxAusgabeEinzeltitel = outputBox("cbxAusgabeEinzeltitel", devices, o.outputSingles);
    cbxAusgabeMusik = outputBox("cbxAusgabeMusik", devices, o.outputMusic);
    cbxAusgabeVorhoeren = outputBox("cbxAusgabeVorhoeren", devices, o.outputPrelisten, noPrelisten);
    cbxAusgabeVorhoeren->setToolTip(QString::fromUtf8(
        "Kopfhörer zum Vorhören: nie eine Ausgabe, die in der Halle zu hören ist"));
}

void SettingsDialog::makeGeneralFields(const Options& o) {
    edtAusblenden = named(new QLineEdit(QString::number(o.fadeMs)), "edtAusblenden");
    chkGlobaleTasten =
        named(new QCheckBox(QString::fromUtf8(
                  "Tasten auch wirken lassen, wenn ein anderes Programm den Fokus hat")),
              "chkGlobaleTasten");
    chkGlobaleTasten->setChecked(o.globalKeys);
    lblGlobaleTasten = named(new QLabel(GlobalKeys::unavailableReason()), "lblGlobaleTasten");
    lblGlobaleTasten->setWordWrap(true);
    lblGlobaleTasten->setVisible(!lblGlobaleTasten->text().isEmpty());
    edtAbsenken = named(new QLineEdit(QString::number(o.duckDb)), "edtAbsenken");
    edtLautheitEinzeltitel =
        named(new QLineEdit(loudnessText(o.loudnessSingles)), "edtLautheitEinzeltitel");
    edtLautheitMusik = named(new QLineEdit(loudnessText(o.loudnessMusic)), "edtLautheitMusik");
    for (QLineEdit* e : {edtLautheitEinzeltitel, edtLautheitMusik})
        e->setPlaceholderText("aus");
    chkProtokoll = named(new QCheckBox(QString::fromUtf8("Gespielte Titel protokollieren (eine "
                                                         "CSV-Datei je Tag)")),
                         "chkProtokoll");
    chkProtokoll->setChecked(o.playLog);
    chkBeendenNachfragen = named(new QCheckBox(QString::fromUtf8("Vor dem Beenden fragen, wenn "
                                                                 "noch Musik läuft")),
                                 "chkBeendenNachfragen");
    chkBeendenNachfragen->setChecked(o.askBeforeClosing);
    // The items are the setting's values in the file.
    cbxListenAnzeige = named(new QComboBox, "cbxListenAnzeige");
    cbxListenAnzeige->addItems({"Pfad", "Titel"});
    cbxListenAnzeige->setCurrentIndex(o.listDisplay == ListDisplay::Title ? 1 : 0);
}

void SettingsDialog::makeNetworkPages(const Options& o) {
    osc = new OscSettings(o);
    // New keys count at once; the rest of the options as they were saved.
    remote = new RemoteSettings(o, [this](const QString& control, const QString& view) {
        Options renewed = frm.options;
        renewed.remoteKeyControl = control;
        renewed.remoteKeyView = view;
        frm.setOptions(renewed);
    });
}

QDialogButtonBox* SettingsDialog::okAndCancel() {
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Ok)->setText("OK");
    buttons->button(QDialogButtonBox::Cancel)->setText("Abbrechen");
    connect(buttons, &QDialogButtonBox::accepted, this, &SettingsDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &SettingsDialog::reject);
    return buttons;
}

QWidget* SettingsDialog::generalPage() {
    auto* form = new QFormLayout;
    form->addRow(QString::fromUtf8("Ausblenden beim Stoppen (ms, 0 = sofort):"), edtAusblenden);
    form->addRow(QString::fromUtf8("Globale Tasten:"), chkGlobaleTasten);
    form->addRow(QString(), lblGlobaleTasten);
    form->addRow(QString::fromUtf8("Ausgabe Einzeltitel:"), cbxAusgabeEinzeltitel);
    form->addRow(QString::fromUtf8("Ausgabe Hintergrund- und Pausenmusik:"), cbxAusgabeMusik);
    form->addRow(QString::fromUtf8("Ausgabe Vorhören:"), cbxAusgabeVorhoeren);
    form->addRow(QString::fromUtf8("Musik absenken unter Einzeltiteln (dB, 0 = aus):"),
                 edtAbsenken);
    form->addRow(QString::fromUtf8("Lautheit Einzeltitel (LUFS, leer = aus):"),
                 edtLautheitEinzeltitel);
    form->addRow(QString::fromUtf8("Lautheit Musik (LUFS, leer = aus):"), edtLautheitMusik);
    form->addRow(QString::fromUtf8("Protokoll:"), chkProtokoll);
    form->addRow(QString::fromUtf8("Beenden:"), chkBeendenNachfragen);
    form->addRow(QString::fromUtf8("Listen zeigen (Pfad oder Titel – Interpret):"),
                 cbxListenAnzeige);
    auto* general = new QWidget;
    general->setObjectName("pageAllgemein");
    general->setLayout(form);
    return general;
}

std::optional<Options> SettingsDialog::options(QString* message) const {
    Options o = frm.options;
    // In the order of the fields, so that the message names the first one that is wrong.
    if (!readNumbers(o, message) || !readOutputs(o, message) || !osc->read(o, message) ||
        !remote->read(o, message) || !prelistenAllowed(o, message))
        return std::nullopt;
    o.globalKeys = chkGlobaleTasten->isChecked();
    o.playLog = chkProtokoll->isChecked();
    o.askBeforeClosing = chkBeendenNachfragen->isChecked();
    o.listDisplay = cbxListenAnzeige->currentIndex() == 1 ? ListDisplay::Title : ListDisplay::Path;
    o.windowKey = keysPage->windowKeys();
    o.globalKey = keysPage->globalKeys();
    return o;
}

bool SettingsDialog::readNumbers(Options& o, QString* message) const {
    const auto fade = wholeNumber(edtAusblenden->text(), 0, Options::maxFadeMs);
    if (!fade)
        return refuse(message, QString::fromUtf8("Ausblenden: bitte eine ganze Zahl von 0 bis %1 "
                                                 "Millisekunden eingeben.")
                                   .arg(Options::maxFadeMs));
    const auto duck = wholeNumber(edtAbsenken->text(), 0, Options::maxDuckDb);
    if (!duck)
        return refuse(message,
                      QString::fromUtf8("Absenken: bitte eine ganze Zahl von 0 bis %1 dB eingeben.")
                          .arg(Options::maxDuckDb));
    const auto loudnessRefused = [message](const char* field) {
        return refuse(message, QString::fromUtf8("%1: bitte eine Zahl von %2 bis %3 LUFS "
                                                 "eingeben oder das Feld leer lassen.")
                                   .arg(field)
                                   .arg(Options::minLoudness)
                                   .arg(Options::maxLoudness));
    };
    if (!readLoudness(edtLautheitEinzeltitel->text(), o.loudnessSingles))
        return loudnessRefused("Lautheit Einzeltitel");
    if (!readLoudness(edtLautheitMusik->text(), o.loudnessMusic))
        return loudnessRefused("Lautheit Musik");
    o.fadeMs = *fade;
    o.duckDb = *duck;
    return true;
}

bool SettingsDialog::readOutputs(Options& o, QString* message) const {
    const QString deviceName =
        QString::fromUtf8("%1: bitte einen Gerätenamen ohne Zeilenumbruch eingeben.");
    const struct {
        const QComboBox* box;
        QString Options::*setting;
        const char* field; // UTF-8
    } outputs[] = {{cbxAusgabeEinzeltitel, &Options::outputSingles, "Ausgabe Einzeltitel"},
                   {cbxAusgabeMusik, &Options::outputMusic, "Ausgabe Hintergrund- und Pausenmusik"},
                   {cbxAusgabeVorhoeren, &Options::outputPrelisten, "Ausgabe Vorhören"}};
    for (const auto& output : outputs) {
        const std::optional<QString> device = outputOf(output.box);
        if (!device) return refuse(message, deviceName.arg(QString::fromUtf8(output.field)));
        o.*output.setting = *device;
    }
    return true;
}

bool SettingsDialog::prelistenAllowed(const Options& o, QString* message) {
    // Asked of the sound system only when it matters: a device is set for pre-listening.
    if (o.outputPrelisten.isEmpty()) return true;
    const QString refusal = prelistenRefusal(o, &SdlDevice::devices);
    return refusal.isEmpty() || refuse(message, refusal);
}

void SettingsDialog::accept() {
    QString message;
    const std::optional<Options> changed = options(&message);
    if (!changed) {
        QMessageBox::warning(this, "Einstellungen", message);
        return;
    }
    // A refused write raises its error box through the application and keeps the dialog open.
    frm.setOptions(*changed);
    QDialog::accept();
}

void TfrmMusik::btnEinstellungenClick(QObject*) {
    SettingsDialog dialog(*this);
    dialog.exec();
}
