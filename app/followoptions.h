// A unit that the window's options steer takes them now and again at every change, for as long
// as the unit lives: one call for the apply and the connect that must never part.
#pragma once

#include "app/musik.h"

template <typename Apply> void followOptions(TfrmMusik& frm, QObject* receiver, Apply apply) {
    apply(frm.options);
    QObject::connect(&frm, &TfrmMusik::optionsChanged, receiver,
                     [&frm, apply] { apply(frm.options); });
}
