// The group "OSC" of the dialog "Einstellungen": on or off, the port, from the network, and
// the senders allowed from there.
#pragma once

#include "vocabulary/options.h"

#include <QGroupBox>

class QCheckBox;
class QLineEdit;

class OscSettings : public QGroupBox {
    Q_OBJECT
public:
    explicit OscSettings(const Options& options);

    // Sets the OSC fields of `options`; false, with a German message, when the port is no whole
    // number from 1 to 65535, an allowed sender is no address, or the network is on with no
    // sender allowed.
    bool read(Options& options, QString* message) const;

private:
    QCheckBox* chkOSC;
    QLineEdit* edtOSCPort;
    QCheckBox* chkOSCNetz;
    QLineEdit* edtOSCErlaubt;
};
