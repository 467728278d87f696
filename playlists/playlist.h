// What tells the background list from the break list, so each command is written once for
// both, and the commands themselves.
#pragma once

#include <QPoint>
#include <QString>

class TfrmMusik;
class ListBox;
class QLabel;
class QObject;
class FileDialog;

struct Playlist {
    ListBox* list;
    QLabel* countLabel;
    FileDialog* musicDialog;
    QString* pathField;
    const char* workingName; // in the program folder
    ListBox* other;          // the source of copies dropped onto this list
};

Playlist backgroundList(TfrmMusik& frm);
Playlist breakList(TfrmMusik& frm);

// Files (saveload.cpp).
void saveListAs(TfrmMusik& frm, const Playlist& p);
void loadList(TfrmMusik& frm, const Playlist& p);
// Points the path field at the working file and writes the list there.
void writeWorkingFile(const Playlist& p);

// Editing (editing.cpp).
void chooseSongs(TfrmMusik& frm, const Playlist& p, bool append);
void deleteSong(TfrmMusik& frm, const Playlist& p);
void shuffleList(const Playlist& p);

// Drag and drop (dragdrop.cpp).
void startDrag(TfrmMusik& frm, const Playlist& p);
void dragOver(const Playlist& p, QObject* source, const QPoint& pos, bool& accept);
void dragDrop(TfrmMusik& frm, const Playlist& p, QObject* source, const QPoint& pos);
