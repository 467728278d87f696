// The four single-title slots and the two lists with the window's members that make up each:
// their captions, keys, settings keys and files are the rows of vocabulary/showtable.h. The
// design, the handlers and the tests read these rows.
#pragma once

#include "app/musik.h"
#include "vocabulary/showtable.h"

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

struct SlotRow : SlotFacts {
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
    {slotFacts[0], &TfrmMusik::EroeffnungFileName, WINDOW_MEMBER(Panel10), WINDOW_MEMBER(Panel1),
     WINDOW_MEMBER(Label1), WINDOW_MEMBER(edtEroeffnung), WINDOW_MEMBER(btnAuswahlEroeffnung),
     WINDOW_MEMBER(btnPlayEroeffnung), WINDOW_MEMBER(btnStopEroeffnung),
     WINDOW_MEMBER(ProgressBar3), WINDOW_MEMBER(Label11), WINDOW_MEMBER(openDialogEroeffnung),
     &TfrmMusik::btnAuswahlEroeffnungClick, &TfrmMusik::btnPlayEroeffnungClick,
     &TfrmMusik::edtEroeffnungDblClick},
    {slotFacts[1], &TfrmMusik::EinrittFileName, WINDOW_MEMBER(Panel11), WINDOW_MEMBER(Panel2),
     WINDOW_MEMBER(Label2), WINDOW_MEMBER(edtEinritt), WINDOW_MEMBER(btnAuswahlEinritt),
     WINDOW_MEMBER(btnPlayEinritt), WINDOW_MEMBER(btnStopEinritt), WINDOW_MEMBER(ProgressBar4),
     WINDOW_MEMBER(Label12), WINDOW_MEMBER(OpenDialogEinritt), &TfrmMusik::btnAuswahlEinrittClick,
     &TfrmMusik::btnPlayEinrittClick, &TfrmMusik::edtEinrittDblClick},
    {slotFacts[2], &TfrmMusik::SiegerFileName, WINDOW_MEMBER(Panel12), WINDOW_MEMBER(Panel3),
     WINDOW_MEMBER(Label3), WINDOW_MEMBER(edtSieferfanfare), WINDOW_MEMBER(btnAuswahlSieger),
     WINDOW_MEMBER(btnPlaySieger), WINDOW_MEMBER(btnStopSiegerf), WINDOW_MEMBER(ProgressBar5),
     WINDOW_MEMBER(Label13), WINDOW_MEMBER(openDialogsieger), &TfrmMusik::btnAuswahlSiegerClick,
     &TfrmMusik::btnPlaySiegerClick, &TfrmMusik::edtSieferfanfareDblClick},
    {slotFacts[3], &TfrmMusik::EhrenrundeFileName, WINDOW_MEMBER(Panel13), WINDOW_MEMBER(Panel4),
     WINDOW_MEMBER(Label4), WINDOW_MEMBER(edtEhrenrunde), WINDOW_MEMBER(btnAuswahlEhrenrunde),
     WINDOW_MEMBER(btnPlayEhrenrunde), WINDOW_MEMBER(btnStopEhrenrunde),
     WINDOW_MEMBER(ProgressBar6), WINDOW_MEMBER(Label14), WINDOW_MEMBER(OpenDialogEhrenrunde),
     &TfrmMusik::btnAuswahlEhrenrundeClick, &TfrmMusik::btnPlayEhrenrundeClick,
     &TfrmMusik::edtEhrenrundeDblClick},
}};

struct MenuRow {
    Member<QAction> item;
    const char* caption; // UTF-8, from the list's row in vocabulary/showtable.h
    Handler handler;
};

struct ListRow : ListFacts {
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
    // In the order of menuCaptions.
    std::array<MenuRow, 6> menuItems;
    Handler start;
    Handler doubleClick;
    // Only the background start lets pending events run after its Play.
    bool processesEventsOnStart;
};

// Index 0 is the background list, 1 the break list.
inline constexpr std::array<ListRow, 2> listRows = {{
    {listFacts[0],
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
     {{{WINDOW_MEMBER(PlayListerstellen1), listFacts[0].menuCaptions[0],
        &TfrmMusik::PlayListerstellen1Click},
       {WINDOW_MEMBER(andiePlayListanfgen1), listFacts[0].menuCaptions[1],
        &TfrmMusik::andiePlayListanfgen1Click},
       {WINDOW_MEMBER(SongausPlayListelschen1), listFacts[0].menuCaptions[2],
        &TfrmMusik::SongausPlayListelschen1Click},
       {WINDOW_MEMBER(mischen), listFacts[0].menuCaptions[3], &TfrmMusik::mischenClick},
       {WINDOW_MEMBER(Listspeichernunter1), listFacts[0].menuCaptions[4],
        &TfrmMusik::Listspeichernunter1Click},
       {WINDOW_MEMBER(Listeladen1), listFacts[0].menuCaptions[5], &TfrmMusik::Listeladen1Click}}},
     &TfrmMusik::btnMediaPlayer2StartClick,
     &TfrmMusik::ListBox1DblClick,
     true},
    {listFacts[1],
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
     {{{WINDOW_MEMBER(PausenMusikladen1), listFacts[1].menuCaptions[0],
        &TfrmMusik::PausenMusikladen1Click},
       {WINDOW_MEMBER(anPlayList2anfgen), listFacts[1].menuCaptions[1],
        &TfrmMusik::anPlayList2anfgenClick},
       {WINDOW_MEMBER(SongausPlayListloeschen1), listFacts[1].menuCaptions[2],
        &TfrmMusik::SongausPlayListloeschen1Click},
       {WINDOW_MEMBER(Playlistmischen1), listFacts[1].menuCaptions[3],
        &TfrmMusik::Playlistmischen1Click},
       {WINDOW_MEMBER(Listespeichernunter1), listFacts[1].menuCaptions[4],
        &TfrmMusik::Listespeichernunter1Click},
       {WINDOW_MEMBER(Listeladen2), listFacts[1].menuCaptions[5], &TfrmMusik::Listeladen2Click}}},
     &TfrmMusik::btnMediaPlayer2PausenMusikStartClick,
     &TfrmMusik::ListBox2DblClick,
     false},
}};

// The row of a list box of the window (ListBox1 or ListBox2).
inline const ListRow& listRowOf(const TfrmMusik& frm, const ListBox* list) {
    return listRows[list == listRows[0].list.in(frm) ? 0 : 1];
}
