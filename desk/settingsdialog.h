// The dialog "Einstellungen": every setting beyond the player's own eight, checked before
// it is taken, written to the settings file on OK. The keys have a page of their own.
#pragma once

#include "vocabulary/options.h"

#include <QDialog>
#include <optional>

class TfrmMusik;
class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QLineEdit;
class QLabel;
class KeysPage;
class OscSettings;
class RemoteSettings;

class SettingsDialog : public QDialog {
    Q_OBJECT
public:
    explicit SettingsDialog(TfrmMusik& frm);

    // The options the fields hold; nullopt, with a German message naming the field and its
    // range, when a value is out of range or not a number, or a device name holds a line
    // break, or the pre-listen device is one that the arena hears.
    std::optional<Options> options(QString* message) const;

    // Refuses out-of-range values with a message and stays open; otherwise writes the
    // settings file (an error there is shown and the dialog stays open) and closes.
    void accept() override;

private:
    // The fields, each holding its option of `o`.
    void makeOutputBoxes(const Options& o);
    void makeGeneralFields(const Options& o);
    void makeNetworkPages(const Options& o);
    QDialogButtonBox* okAndCancel();
    // The page "Allgemein": the fields with their labels, in the order the operator reads them.
    QWidget* generalPage();

    // Each takes its fields into `o`, or gives the message that refuses them and returns false.
    bool readNumbers(Options& o, QString* message) const;
    bool readOutputs(Options& o, QString* message) const;
    // The pre-listen device is never one that the arena hears.
    static bool prelistenAllowed(const Options& o, QString* message);

    TfrmMusik& frm;
    QLineEdit* edtAusblenden;
    QCheckBox* chkGlobaleTasten;
    QLabel* lblGlobaleTasten;
    QComboBox* cbxAusgabeEinzeltitel;
    QComboBox* cbxAusgabeMusik;
    QComboBox* cbxAusgabeVorhoeren;
    QLineEdit* edtAbsenken;
    QLineEdit* edtLautheitEinzeltitel;
    QLineEdit* edtLautheitMusik;
    QCheckBox* chkProtokoll;
    QCheckBox* chkBeendenNachfragen;
    QComboBox* cbxListenAnzeige;
    KeysPage* keysPage;
    OscSettings* osc;
    RemoteSettings* remote;
};
