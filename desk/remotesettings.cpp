// The remote's fields, its addresses and codes.
#include "desk/remotesettings.h"

#include "remote/qrcode.h"
#include "remote/remotekeys.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
template <typename W> W* named(W* w, const QString& name) {
    w->setObjectName(name);
    return w;
}
} // namespace

RemoteSettings::RemoteSettings(
    const Options& o, std::function<void(const QString& control, const QString& view)> renewKeys)
    : renew(std::move(renewKeys)), savedPort(o.remotePort) {
    setObjectName("pageFernbedienung");
    // Keys made here are written with the dialog's OK; those already kept stay as they are.
    Options keys = o;
    ensureRemoteKeys(keys);
    keyControl = keys.remoteKeyControl;
    keyView = keys.remoteKeyView;

    chkFernbedienung = named(new QCheckBox(QString::fromUtf8(
                                 "Fernbedienung anbieten: eine Seite für Telefone im selben Netz")),
                             "chkFernbedienung");
    chkFernbedienung->setChecked(o.remote);
    edtFernbedienungPort =
        named(new QLineEdit(QString::number(o.remotePort)), "edtFernbedienungPort");
    connect(edtFernbedienungPort, &QLineEdit::textChanged, this, &RemoteSettings::showAddresses);

    auto* form = new QFormLayout;
    form->addRow(QString(), chkFernbedienung);
    form->addRow(QString::fromUtf8("Port:"), edtFernbedienungPort);

    auto* roles = new QGridLayout;
    auto makeRole = [&](const char* title, const char* hint, const QString& suffix, int column) {
        auto* box = named(new QGroupBox(QString::fromUtf8(title)), "grp" + suffix);
        auto* layout = new QVBoxLayout(box);
        auto* text = new QLabel(QString::fromUtf8(hint));
        text->setWordWrap(true);
        Role role{named(new QLabel, "lblCode" + suffix),
                  named(new QLineEdit, "edtAdresse" + suffix)};
        role.code->setAlignment(Qt::AlignCenter);
        role.address->setReadOnly(true);
        layout->addWidget(text);
        layout->addWidget(role.code);
        layout->addWidget(role.address);
        roles->addWidget(box, 0, column);
        return role;
    };
    control = makeRole("Bedienen",
                       "Startet die Einzeltitel und Listen, stoppt sie und stellt die Lautstärken.",
                       "Bedienen", 0);
    view = makeRole("Nur ansehen", "Zeigt, was läuft, ohne Knöpfe.", "Ansehen", 1);

    auto* again = named(new QPushButton(QString::fromUtf8("Neu koppeln")), "btnNeuKoppeln");
    again->setToolTip(QString::fromUtf8("Neue Schlüssel für beide Rollen: jedes bisher "
                                        "gekoppelte Telefon wird sofort abgewiesen."));
    connect(again, &QPushButton::clicked, this, &RemoteSettings::pairAgain);
    auto* network = new QLabel(QString::fromUtf8(
        "Das Telefon und dieser Rechner müssen im selben Netz sein (ein WLAN-Hotspot des "
        "Rechners genügt). Den Code mit der Kamera des Telefons lesen; der Schlüssel steht "
        "hinter dem # der Adresse."));
    network->setWordWrap(true);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(roles);
    layout->addWidget(again, 0, Qt::AlignLeft);
    layout->addWidget(network);
    layout->addStretch();
    showAddresses();
}

void RemoteSettings::showAddresses() {
    bool ok = false;
    int port = edtFernbedienungPort->text().trimmed().toInt(&ok);
    if (!ok || port < 1 || port > Options::maxPort) port = savedPort;
    const QString host = networkAddress();
    for (auto [role, key] : {std::pair{&control, &keyControl}, std::pair{&view, &keyView}}) {
        const QString address = pageAddress(host, port, *key);
        role->address->setText(address);
        role->code->setPixmap(QPixmap::fromImage(qrCode(address, 4)));
    }
}

void RemoteSettings::pairAgain() {
    keyControl = makeRemoteKey();
    keyView = makeRemoteKey();
    if (renew) renew(keyControl, keyView);
    showAddresses();
}

bool RemoteSettings::read(Options& o, QString* message) const {
    bool ok = false;
    const int port = edtFernbedienungPort->text().trimmed().toInt(&ok);
    if (!ok || port < 1 || port > Options::maxPort) {
        *message =
            QString::fromUtf8("Fernbedienung, Port: bitte eine ganze Zahl von 1 bis %1 eingeben.")
                .arg(Options::maxPort);
        return false;
    }
    o.remote = chkFernbedienung->isChecked();
    o.remotePort = port;
    o.remoteKeyControl = keyControl;
    o.remoteKeyView = keyView;
    return true;
}
