// One view of the show, kept by the program and read by everything that shows it: the
// window's lines, OSC feedback and the phone remote. It hears the two players' notices and is
// told by the window's side of every other change (a file, a list, a volume); a moment later
// it takes one look through the gather function that side gives. Of the players it reads
// only the time left, when asked for the state now.
#pragma once

#include <QObject>
#include <QString>

#include <array>
#include <functional>

class MediaPlayer;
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
    // The state of the show as the window's side knows it now, without the time left.
    using Gather = std::function<ShowState()>;

    ShowView(const MediaPlayer& singles, const MediaPlayer& music, Gather gather, QObject* parent);

    // The state now, with the time left read from the players at this moment.
    ShowState current() const;

public slots:
    // Something the players' notices do not tell may have changed: looks a moment later.
    void lookSoon();

signals:
    // Something other than the time left changed: a start, an end, a stop, a file, a list, the
    // next song, a volume.
    void changed();

private:
    const MediaPlayer& singles;
    const MediaPlayer& music;
    Gather gather;
    // Everything but the time left, as changed() last told it.
    ShowState told;
    // Gathers the notices of one moment (an advance ends one play and starts the next) into
    // one look, so that listeners hear of a change once.
    QTimer* settle;
    void look();
};
