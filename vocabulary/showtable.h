// The four single-title slots and the two lists as the operator and the files know them: the
// caption, the key, the settings key, the file in the program folder, the lists' menu
// captions. The window's members that make up each row are in app/families.h.
#pragma once

#include <QtCore/qnamespace.h>

#include <array>

struct SlotFacts {
    const char* caption;     // UTF-8
    const char* settingsKey; // in [Musik]
    const char* copyName;    // in the program folder
    Qt::Key key;             // starts the slot as a double-click on its file name does
};

inline constexpr std::array<SlotFacts, 4> slotFacts = {{
    {"Eröffnungsmusik", "Eroeffnung", "xc1.mp3", Qt::Key_F1},
    {"Einritt", "Einritt", "xc2.mp3", Qt::Key_F2},
    {"Siegerfanfare", "Sieger", "xc3.mp3", Qt::Key_F3},
    {"Ehrenrunde", "Ehrenrunde", "xc4.mp3", Qt::Key_F4},
}};

struct ListFacts {
    const char* caption;     // UTF-8
    const char* settingsKey; // of the working file's path, in [Musik]
    const char* workingName; // in the program folder
    Qt::Key key;             // starts the list as its Play button does
    // New list, append, delete, shuffle, save as, load: in this order on the menu (UTF-8).
    std::array<const char*, 6> menuCaptions;
};

// Index 0 is the background list, 1 the break list.
inline constexpr std::array<ListFacts, 2> listFacts = {{
    {"Hintergrund Musik",
     "HintergrundFileName",
     "hintergrund.ls",
     Qt::Key_F9,
     {" neue Play List erstellen", "an die Play List anfügen", "Song aus Play List löschen",
      "Playlist mischen", "Liste speichern unter", "Liste laden"}},
    {"Pausen Musik",
     "PausenFileName",
     "pausen.ls",
     Qt::Key_F10,
     {" neue Play List erstellen", "an Play List anfügen", "Song aus Play List loeschen",
      "Playlist mischen", "Liste speichern unter", "Liste laden"}},
}};
