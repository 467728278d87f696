// The operator's desk above both players: the keys, the global keys, the settings shortcut
// and the options the players take themselves (fade on stop, outputs).
#pragma once

#include <QObject>

class TfrmMusik;
class Keys;
class GlobalKeys;

class Desk : public QObject {
    Q_OBJECT
public:
    explicit Desk(TfrmMusik& frm);

    Keys* keys;
    GlobalKeys* globalKeys;

private:
    TfrmMusik& frm;
    void followOptions();
};
