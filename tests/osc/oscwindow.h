// What the OSC suites share: a shown window with OSC on at a free port, both volumes full,
// its log in the program folder.
#pragma once

#include "../desk/deskwindow.h"

#include "osc/osccontrol.h"
#include "platform/log.h"
#include "support/oscsurface.h"

struct OscWindow {
    explicit OscWindow(const QByteArray& extra = {})
        : port(freeUdpPort()),
          w("Volumen1=1000\r\nVolumen2=1000\r\nOSC=1\r\nOSCPort=" + QByteArray::number(port) +
            "\r\n" + extra) {
        startLogFile(w.folder.path());
    }
    TfrmMusik& frm() { return *w.frm; }
    OscControl* osc() { return w.frm->findChild<OscControl*>("osc"); }
    QString log() const { return QString::fromUtf8(w.folder.read("hufklang.log")); }
    quint16 port;
    DeskWindow w;
};
