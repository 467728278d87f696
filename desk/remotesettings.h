// The page "Fernbedienung" of the dialog "Einstellungen": on or off, the port, and for each
// role its address with the QR code a phone reads; "Neu koppeln" makes new keys at once.
#pragma once

#include "vocabulary/options.h"

#include <QWidget>

#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;

class RemoteSettings : public QWidget {
    Q_OBJECT
public:
    // `renew` takes the new keys and makes them count at once: pages paired before are
    // refused from then on.
    RemoteSettings(const Options& options,
                   std::function<void(const QString& control, const QString& view)> renew);

    // Sets the remote's fields of `options`; false, with a German message, when the port is no
    // whole number from 1 to 65535.
    bool read(Options& options, QString* message) const;

private:
    void showAddresses();
    void pairAgain();

    std::function<void(const QString&, const QString&)> renew;
    QString keyControl;
    QString keyView;
    int savedPort;
    QCheckBox* chkFernbedienung;
    QLineEdit* edtFernbedienungPort;
    struct Role {
        QLabel* code;
        QLineEdit* address;
    };
    Role control;
    Role view;
};
