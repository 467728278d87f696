// The OSC fields and their checks.
#include "desk/oscsettings.h"

#include "osc/senders.h"
#include "platform/profilefile.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLineEdit>

namespace {
template <typename W> W* named(W* w, const char* name) {
    w->setObjectName(QString::fromLatin1(name));
    return w;
}
} // namespace

OscSettings::OscSettings(const Options& o) : QGroupBox(QStringLiteral("OSC")) {
    setObjectName("grpOSC");
    chkOSC = named(new QCheckBox(QString::fromUtf8("OSC-Befehle annehmen (UDP, z. B. von "
                                                   "Companion oder TouchOSC)")),
                   "chkOSC");
    chkOSC->setChecked(o.osc);
    edtOSCPort = named(new QLineEdit(QString::number(o.oscPort)), "edtOSCPort");
    chkOSCNetz = named(new QCheckBox(QString::fromUtf8("auch aus dem Netz (sonst nur von diesem "
                                                       "Rechner)")),
                       "chkOSCNetz");
    chkOSCNetz->setChecked(o.oscNetwork);
    edtOSCErlaubt = named(new QLineEdit(o.oscAllowed), "edtOSCErlaubt");
    edtOSCErlaubt->setPlaceholderText(QString::fromUtf8("z. B. 192.168.1.20, 192.168.1.21"));

    auto* form = new QFormLayout(this);
    form->addRow(QString(), chkOSC);
    form->addRow(QString::fromUtf8("Port:"), edtOSCPort);
    form->addRow(QString(), chkOSCNetz);
    form->addRow(QString::fromUtf8("Erlaubte Absender im Netz:"), edtOSCErlaubt);
}

bool OscSettings::read(Options& o, QString* message) const {
    bool ok = false;
    const int port = edtOSCPort->text().trimmed().toInt(&ok);
    if (!ok || port < 1 || port > Options::maxPort) {
        *message = QString::fromUtf8("OSC-Port: bitte eine ganze Zahl von 1 bis %1 eingeben.")
                       .arg(Options::maxPort);
        return false;
    }
    const QString allowedText = edtOSCErlaubt->text().trimmed();
    QStringList invalid;
    const AllowedSenders allowed = AllowedSenders::parse(allowedText, &invalid);
    if (!invalid.isEmpty() || !ProfileFile::fitsOnALine(allowedText.toUtf8())) {
        *message = QString::fromUtf8("Erlaubte Absender: „%1“ ist keine IP-Adresse. Bitte "
                                     "Adressen mit Komma getrennt eingeben.")
                       .arg(invalid.value(0, allowedText));
        return false;
    }
    if (chkOSC->isChecked() && chkOSCNetz->isChecked() && allowed.isEmpty()) {
        *message = QString::fromUtf8("OSC aus dem Netz: bitte mindestens einen erlaubten "
                                     "Absender eingeben.");
        return false;
    }
    o.osc = chkOSC->isChecked();
    o.oscPort = port;
    o.oscNetwork = chkOSCNetz->isChecked();
    o.oscAllowed = allowedText;
    return true;
}
