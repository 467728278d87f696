// The four single-title slots and the two lists, each described once: caption, key, settings
// key and the window's members that make it up. The design, the handlers and the tests read
// these rows.
#pragma once

#include "app/musik.h"

#include <array>

using Handler = void (TfrmMusik::*)(QObject*);

// A member of the window with its name, which is also the control's objectName.
template <typename T> struct Member {
    T* TfrmMusik::*pointer;
    const char* name;
    T*& in(TfrmMusik& frm) const { return frm.*pointer; }
    T* in(const TfrmMusik& frm) const { return frm.*pointer; }
};
#define WINDOW_MEMBER(member)                                                                      \
    { &TfrmMusik::member, #member }

struct SlotRow {
    const char* caption;     // UTF-8
    const char* settingsKey; // in [Musik]
    const char* copyName;    // in the program folder
    Qt::Key key;             // starts the slot as a double-click on its file name does
    QString TfrmMusik::*fileName;
    Member<Panel> status; // the blue strip behind the slot
    Member<Panel> panel;
    Member<QLabel> title;
    Member<Edit> edit;
    Member<QPushButton> chooser;
    Member<QPushButton> play;
    Member<QPushButton> stop;
    Member<ProgressBar> bar;
    Member<QLabel> time;
    Member<FileDialog> dialog;
    Handler choose;
    Handler start;
    Handler restart;
};

inline constexpr std::array<SlotRow, 4> slotRows = {{
    {"Eröffnungsmusik", "Eroeffnung", "xc1.mp3", Qt::Key_F1, &TfrmMusik::EroeffnungFileName,
     WINDOW_MEMBER(Panel10), WINDOW_MEMBER(Panel1), WINDOW_MEMBER(Label1),
     WINDOW_MEMBER(edtEroeffnung), WINDOW_MEMBER(btnAuswahlEroeffnung),
     WINDOW_MEMBER(btnPlayEroeffnung), WINDOW_MEMBER(btnStopEroeffnung),
     WINDOW_MEMBER(ProgressBar3), WINDOW_MEMBER(Label11), WINDOW_MEMBER(openDialogEroeffnung),
     &TfrmMusik::btnAuswahlEroeffnungClick, &TfrmMusik::btnPlayEroeffnungClick,
     &TfrmMusik::edtEroeffnungDblClick},
    {"Einritt", "Einritt", "xc2.mp3", Qt::Key_F2, &TfrmMusik::EinrittFileName,
     WINDOW_MEMBER(Panel11), WINDOW_MEMBER(Panel2), WINDOW_MEMBER(Label2),
     WINDOW_MEMBER(edtEinritt), WINDOW_MEMBER(btnAuswahlEinritt), WINDOW_MEMBER(btnPlayEinritt),
     WINDOW_MEMBER(btnStopEinritt), WINDOW_MEMBER(ProgressBar4), WINDOW_MEMBER(Label12),
     WINDOW_MEMBER(OpenDialogEinritt), &TfrmMusik::btnAuswahlEinrittClick,
     &TfrmMusik::btnPlayEinrittClick, &TfrmMusik::edtEinrittDblClick},
    {"Siegerfanfare", "Sieger", "xc3.mp3", Qt::Key_F3, &TfrmMusik::SiegerFileName,
     WINDOW_MEMBER(Panel12), WINDOW_MEMBER(Panel3), WINDOW_MEMBER(Label3),
     WINDOW_MEMBER(edtSieferfanfare), WINDOW_MEMBER(btnAuswahlSieger), WINDOW_MEMBER(btnPlaySieger),
     WINDOW_MEMBER(btnStopSiegerf), WINDOW_MEMBER(ProgressBar5), WINDOW_MEMBER(Label13),
     WINDOW_MEMBER(openDialogsieger), &TfrmMusik::btnAuswahlSiegerClick,
     &TfrmMusik::btnPlaySiegerClick, &TfrmMusik::edtSieferfanfareDblClick},
    {"Ehrenrunde", "Ehrenrunde", "xc4.mp3", Qt::Key_F4, &TfrmMusik::EhrenrundeFileName,
     WINDOW_MEMBER(Panel13), WINDOW_MEMBER(Panel4), WINDOW_MEMBER(Label4),
     WINDOW_MEMBER(edtEhrenrunde), WINDOW_MEMBER(btnAuswahlEhrenrunde),
     WINDOW_MEMBER(btnPlayEhrenrunde), WINDOW_MEMBER(btnStopEhrenrunde),
     WINDOW_MEMBER(ProgressBar6), WINDOW_MEMBER(Label14), WINDOW_MEMBER(OpenDialogEhrenrunde),
     &TfrmMusik::btnAuswahlEhrenrundeClick, &TfrmMusik::btnPlayEhrenrundeClick,
     &TfrmMusik::edtEhrenrundeDblClick},
}};

struct MenuRow {
    Member<QAction> item;
    const char* caption; // UTF-8
    Handler handler;
};

struct ListRow {
    const char* caption;     // UTF-8
    const char* settingsKey; // of the working file's path, in [Musik]
    const char* workingName; // in the program folder
    Qt::Key key;             // starts the list as its Play button does
    QString TfrmMusik::*pathField;
    Member<Panel> panel;
    Member<QLabel> title;
    Member<ListBox> list;
    Member<QPushButton> play;
    Member<QPushButton> stop;
    Member<Panel> strip;
    Member<ProgressBar> bar;
    Member<QLabel> time;
    Member<QLabel> count;
    Member<QLabel> next; // the song that follows
    Member<QMenu> menu;
    Member<FileDialog> musicDialog; // new list and append
    // New list, append, delete, shuffle, save as, load: in this order on the menu.
    std::array<MenuRow, 6> menuItems;
    Handler start;
    Handler doubleClick;
    // Only the background start lets pending events run after its Play.
    bool processesEventsOnStart;
};

// Index 0 is the background list, 1 the break list.
inline constexpr std::array<ListRow, 2> listRows = {{
    {"Hintergrund Musik",
     "HintergrundFileName",
     "hintergrund.ls",
     Qt::Key_F9,
     &TfrmMusik::HintergrundFileName,
     WINDOW_MEMBER(Panel7),
     WINDOW_MEMBER(Label5),
     WINDOW_MEMBER(ListBox1),
     WINDOW_MEMBER(btnMediaPlayer2Start),
     WINDOW_MEMBER(btnMediaplayer2Stop),
     WINDOW_MEMBER(Panel5),
     WINDOW_MEMBER(ProgressBar1),
     WINDOW_MEMBER(Label8),
     WINDOW_MEMBER(Label16),
     WINDOW_MEMBER(lblNaechsterHintergrund),
     WINDOW_MEMBER(PopupHintergrundMusik),
     WINDOW_MEMBER(OpenDialogHintergrund),
     {{{WINDOW_MEMBER(PlayListerstellen1), " neue Play List erstellen",
        &TfrmMusik::PlayListerstellen1Click},
       {WINDOW_MEMBER(andiePlayListanfgen1), "an die Play List anfügen",
        &TfrmMusik::andiePlayListanfgen1Click},
       {WINDOW_MEMBER(SongausPlayListelschen1), "Song aus Play List löschen",
        &TfrmMusik::SongausPlayListelschen1Click},
       {WINDOW_MEMBER(mischen), "Playlist mischen", &TfrmMusik::mischenClick},
       {WINDOW_MEMBER(Listspeichernunter1), "Liste speichern unter",
        &TfrmMusik::Listspeichernunter1Click},
       {WINDOW_MEMBER(Listeladen1), "Liste laden", &TfrmMusik::Listeladen1Click}}},
     &TfrmMusik::btnMediaPlayer2StartClick,
     &TfrmMusik::ListBox1DblClick,
     true},
    {"Pausen Musik",
     "PausenFileName",
     "pausen.ls",
     Qt::Key_F10,
     &TfrmMusik::PausenFileName,
     WINDOW_MEMBER(Panel8),
     WINDOW_MEMBER(Label6),
     WINDOW_MEMBER(ListBox2),
     WINDOW_MEMBER(btnMediaPlayer2PausenMusikStart),
     WINDOW_MEMBER(btnMediaPlayer2PausenMusikStop),
     WINDOW_MEMBER(Panel6),
     WINDOW_MEMBER(ProgressBar2),
     WINDOW_MEMBER(Label10),
     WINDOW_MEMBER(Label17),
     WINDOW_MEMBER(lblNaechsterPausen),
     WINDOW_MEMBER(PopupMenuPausenMusik),
     WINDOW_MEMBER(OpenDialogPause),
     {{{WINDOW_MEMBER(PausenMusikladen1), " neue Play List erstellen",
        &TfrmMusik::PausenMusikladen1Click},
       {WINDOW_MEMBER(anPlayList2anfgen), "an Play List anfügen",
        &TfrmMusik::anPlayList2anfgenClick},
       {WINDOW_MEMBER(SongausPlayListloeschen1), "Song aus Play List loeschen",
        &TfrmMusik::SongausPlayListloeschen1Click},
       {WINDOW_MEMBER(Playlistmischen1), "Playlist mischen", &TfrmMusik::Playlistmischen1Click},
       {WINDOW_MEMBER(Listespeichernunter1), "Liste speichern unter",
        &TfrmMusik::Listespeichernunter1Click},
       {WINDOW_MEMBER(Listeladen2), "Liste laden", &TfrmMusik::Listeladen2Click}}},
     &TfrmMusik::btnMediaPlayer2PausenMusikStartClick,
     &TfrmMusik::ListBox2DblClick,
     false},
}};

// The row of a list box of the window (ListBox1 or ListBox2).
inline const ListRow& listRowOf(const TfrmMusik& frm, const ListBox* list) {
    return listRows[list == listRows[0].list.in(frm) ? 0 : 1];
}
