// Drag and drop in the lists: a drop within a list exchanges two entries, a drop from the
// other list inserts a copy. A drop changes only the list on screen.
#include "app/musik.h"
#include "playlists/playlist.h"

void startDrag(TfrmMusik& frm, const Playlist& p) {
    frm.DragIndex = p.list->selectedIndex();
}

void dragOver(const Playlist& p, QObject* source, const QPoint& pos, bool& accept) {
    // By class name, not by inheritance: only a plain list box is a drag source here.
    accept = source && qstrcmp(source->metaObject()->className(), "ListBox") == 0;
    if (const int under = p.list->itemAtPos(pos); under >= 0) p.list->selectIndex(under);
}

namespace {
void copyFromOther(TfrmMusik& frm, const Playlist& p, int at) {
    if (frm.DragIndex < 0 || frm.DragIndex >= p.other->count()) return;
    const QString text = p.other->entry(frm.DragIndex);
    if (at < 0) at = p.list->count();
    p.list->insertEntry(at, text);
    p.list->selectIndex(at);
}

void exchange(TfrmMusik& frm, const Playlist& p, int at) {
    const int target = at >= 0 ? at : p.list->count() - 1;
    if (frm.DragIndex < 0 || frm.DragIndex >= p.list->count() || frm.DragIndex == target) return;
    const QString dragged = p.list->entry(frm.DragIndex);
    p.list->setEntry(frm.DragIndex, p.list->entry(target));
    p.list->setEntry(target, dragged);
    p.list->selectIndex(target);
}
} // namespace

void dragDrop(TfrmMusik& frm, const Playlist& p, QObject* source, const QPoint& pos) {
    const int at = p.list->itemAtPos(pos);
    if (source == p.other)
        copyFromOther(frm, p, at);
    else if (source == p.list)
        exchange(frm, p, at);
}

void TfrmMusik::ListBox1StartDrag(QObject*) {
    startDrag(*this, backgroundList(*this));
}
void TfrmMusik::ListBox2StartDrag(QObject*) {
    startDrag(*this, breakList(*this));
}
void TfrmMusik::ListBox1DragOver(QObject*, QObject* source, const QPoint& pos, bool& accept) {
    dragOver(backgroundList(*this), source, pos, accept);
}
void TfrmMusik::ListBox2DragOver(QObject*, QObject* source, const QPoint& pos, bool& accept) {
    dragOver(breakList(*this), source, pos, accept);
}
void TfrmMusik::ListBox1DragDrop(QObject*, QObject* source, const QPoint& pos) {
    dragDrop(*this, backgroundList(*this), source, pos);
}
void TfrmMusik::ListBox2DragDrop(QObject*, QObject* source, const QPoint& pos) {
    dragDrop(*this, breakList(*this), source, pos);
}
