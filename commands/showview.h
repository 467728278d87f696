// One view of the show, kept by the program and read by everything that shows it: the
// window's lines, OSC feedback and the phone remote. Fed by the players' notices and the
// window's changes of files and lists; nothing reads the widgets to learn it.
#pragma once

#include <QObject>
#include <QString>

#include <array>

class TfrmMusik;
class QTimer;

struct SlotState {
    QString caption; // "Einritt"
    QString file;    // the slot's chosen file, empty when none
    bool sounding = false;
    int remainingMs = 0; // while it sounds
    bool operator==(const SlotState&) const = default;
};

struct MusicState {
    int list = -1; // 0 "Hintergrund Musik", 1 "Pausen Musik", -1 while none plays
    QString title; // the sounding entry as the list shows it
    int remainingMs = 0;
    QString next;             // the entry that plays next (none marked as gone), as shown
    bool startsAgain = false; // the next entry is the list's first again
    int index = -1;           // the sounding entry's row in its list; -1 when it is no more there
    bool operator==(const MusicState&) const = default;
};

struct ShowState {
    // The four single-title slots in their order on screen. Not "slots": Qt takes that word.
    std::array<SlotState, 4> singles;
    MusicState music;
    int volumeSingles = 0; // 0 to 1000, as the sliders
    int volumeMusic = 0;
    bool anythingSounds() const;
    bool operator==(const ShowState&) const = default;
};

class ShowView : public QObject {
    Q_OBJECT
public:
    explicit ShowView(TfrmMusik& frm);

    // The state now, with the time left read from the players at this moment.
    ShowState current() const;

signals:
    // Something other than the time left changed: a start, an end, a stop, a file, a list, the
    // next song, a volume.
    void changed();

private:
    TfrmMusik& frm;
    // Everything but the time left, as changed() last told it.
    ShowState told;
    // Gathers the notices of one moment (an advance ends one play and starts the next) into
    // one look, so that listeners hear of a change once.
    QTimer* settle;
    ShowState gather() const;
    void look();
};
