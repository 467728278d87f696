// The window's own controls: coloured panel, double-click edit, clamping progress bar,
// file dialog and the list box with its drag events.
#include "platform/controls.h"

#include "platform/designscale.h"
#include "platform/pathbytes.h"

#include <QAbstractListModel>
#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QToolTip>

#include <algorithm>

Panel::Panel(QWidget* parent) : QFrame(parent) {
    setAutoFillBackground(true);
    setFrameShape(QFrame::NoFrame);
}

void Panel::setColor(const QColor& color) {
    fill = color;
    QPalette pal = palette();
    pal.setColor(QPalette::Window, color);
    setPalette(pal);
}

void Edit::mouseDoubleClickEvent(QMouseEvent* event) {
    QLineEdit::mouseDoubleClickEvent(event);
    emit doubleClicked();
}

void Edit::setMissing(bool gone) {
    if (gone == missing) return;
    missing = gone;
    // Font and colours as set by the window come back unchanged.
    QFont f = font();
    f.setStrikeOut(gone);
    setFont(f);
    if (gone) {
        normalText = palette().color(QPalette::Text);
        QPalette pal = palette();
        pal.setColor(QPalette::Text, QColor(0xFF, 0, 0));
        setPalette(pal);
    } else {
        QPalette pal = palette();
        pal.setColor(QPalette::Text, normalText);
        setPalette(pal);
    }
    setToolTip(gone ? QString::fromUtf8(missingFileHint) : QString());
}

void ProgressBar::setPosition(int position) {
    setValue(std::clamp(position, minimum(), std::max(minimum(), maximum())));
}

void ProgressBar::setMark(const QString& text, const QString& hint) {
    markText = text;
    // Small and on one line, so the narrow bars of the slots hold it too.
    DesignScale::setDesignPixelSize(this, 9);
    fitMark();
    setAlignment(Qt::AlignCenter);
    setTextVisible(!text.isEmpty());
    setToolTip(hint);
}

void ProgressBar::fitMark() {
    setFormat(fontMetrics().elidedText(markText, Qt::ElideRight, width() - 6));
}

void ProgressBar::resizeEvent(QResizeEvent* event) {
    QProgressBar::resizeEvent(event);
    if (!markText.isEmpty()) fitMark();
}

FileDialog::FileDialog(QWidget* parent, QFileDialog::AcceptMode mode)
    : QObject(parent), owner(parent), acceptMode(mode) {}

void FileDialog::setInitialDir(const QString& folder) {
    initialDir = folder.isEmpty() ? QDir::currentPath() : folder;
}

namespace {
// Qt's dialog reads a typed name with a '"' in it as a list of quoted names, so a file named
// with a quote could not be chosen: a name that is one existing file as a whole is taken as it
// stands, other text as Qt reads it.
class QuoteSafeFileDialog : public QFileDialog {
public:
    using QFileDialog::QFileDialog;
    QStringList chosen;

    void accept() override {
        const auto* edit = findChild<QLineEdit*>("fileNameEdit");
        const QString typed = edit ? edit->text() : QString();
        if (typed.contains('"')) {
            const QFileInfo whole(directory(), typed);
            if (whole.isFile()) {
                chosen = {whole.absoluteFilePath()};
                done(QDialog::Accepted);
                return;
            }
        }
        QFileDialog::accept();
    }
};
} // namespace

bool FileDialog::Execute() {
    QuoteSafeFileDialog dialog(owner, caption, initialDir, nameFilter);
    dialog.setAcceptMode(acceptMode);
    dialog.setFileMode(fileMode);
    dialog.setOptions(options);
    dialog.setDefaultSuffix(defaultSuffix);
    dialog.setObjectName(objectName());
    if (dialog.exec() != QDialog::Accepted) return false;
    files = dialog.chosen.isEmpty() ? dialog.selectedFiles() : dialog.chosen;
    return true;
}

// The list's entries as one list of texts.
class EntryModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : int(rows.size());
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!checkIndex(index, CheckIndexOption::IndexIsValid)) return {};
        return role == Qt::DisplayRole || role == Qt::EditRole ? QVariant(rows.at(index.row()))
                                                               : QVariant();
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        return index.isValid() ? Qt::ItemIsSelectable | Qt::ItemIsEnabled : Qt::NoItemFlags;
    }

    void insert(int at, const QStringList& texts) {
        beginInsertRows({}, at, at + int(texts.size()) - 1);
        // Into an empty list the caller's texts are shared, not copied.
        rows = rows.isEmpty() ? texts : rows.mid(0, at) + texts + rows.mid(at);
        endInsertRows();
    }
    void remove(int at) {
        beginRemoveRows({}, at, at);
        rows.removeAt(at);
        endRemoveRows();
    }
    void set(int at, const QString& text) {
        rows[at] = text;
        emit dataChanged(index(at), index(at));
    }
    void clear() {
        beginResetModel();
        rows.clear();
        endResetModel();
    }

    QStringList rows;
};

namespace {
// Shows each entry as the list says (readably by default: kept bytes as characters, a huge
// line shortened). The entry itself stays as it was, so lists are written back unchanged; only
// the eye gets the short form, and laying out a line of megabytes at every repaint would freeze
// the window.
class EntryDelegate : public QStyledItemDelegate {
public:
    EntryDelegate(const ListBox* list)
        : QStyledItemDelegate(const_cast<ListBox*>(list)), list(list) {}
    QString displayText(const QVariant& value, const QLocale&) const override {
        return list->shownTextOf(value.toString());
    }

protected:
    // A file that is gone: greyed and struck through. The entry that sounds: a triangle before
    // it, in red where it is not selected.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        if (index.row() == list->soundingIndex()) {
            option->text = QString::fromUtf8("▶ ") + option->text;
            option->palette.setColor(QPalette::Text, Qt::red);
        }
        if (!list->isMissing(index.data().toString())) return;
        option->font.setStrikeOut(true);
        option->palette.setColor(QPalette::Text, Qt::gray);
        option->palette.setColor(QPalette::HighlightedText, Qt::lightGray);
    }

private:
    const ListBox* list;
};
} // namespace

ListBox::ListBox(QWidget* parent) : QListView(parent), rows(new EntryModel(this)) {
    setModel(rows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformItemSizes(true);
    setDragEnabled(false);
    setItemDelegate(new EntryDelegate(this));
}

void ListBox::setMissing(const QString& entry, bool missing) {
    if (missing == isMissing(entry)) return;
    if (missing)
        missingEntries.insert(entry);
    else
        missingEntries.remove(entry);
    viewport()->update();
    emit missingChanged();
}

void ListBox::setMissingEntries(const QSet<QString>& entries) {
    if (entries == missingEntries) return;
    missingEntries = entries;
    viewport()->update();
    emit missingChanged();
}

bool ListBox::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        const int row = itemAtPos(help->pos());
        if (row >= 0 && isMissing(entry(row))) {
            QToolTip::showText(help->globalPos(), QString::fromUtf8(missingFileHint), viewport());
            return true;
        }
    }
    return QListView::viewportEvent(event);
}

void ListBox::setShownText(std::function<QString(const QString&)> text) {
    shown = std::move(text);
    viewport()->update();
}

QString ListBox::shownText(int index) const {
    return index >= 0 && index < count() ? shownTextOf(entry(index)) : QString();
}

QString ListBox::shownTextOf(const QString& entry) const {
    return shown ? shown(entry) : readablePath(entry);
}

void ListBox::setSoundingIndex(int index) {
    if (index == sounding) return;
    sounding = index;
    viewport()->update();
}

int ListBox::itemAtPos(const QPoint& pos) const {
    if (!viewport()->rect().contains(pos)) return -1;
    return indexAt(pos).row();
}

int ListBox::selectedIndex() const {
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    return selected.isEmpty() ? -1 : selected.first().row();
}

void ListBox::selectIndex(int index) {
    if (index < 0 || index >= count()) return;
    const QModelIndex at = rows->index(index);
    selectionModel()->setCurrentIndex(at, QItemSelectionModel::ClearAndSelect);
    scrollTo(at);
}

int ListBox::count() const {
    return int(rows->rows.size());
}

QString ListBox::entry(int index) const {
    return rows->rows.value(index);
}

void ListBox::setEntry(int index, const QString& text) {
    if (index >= 0 && index < count()) rows->set(index, text);
}

void ListBox::insertEntries(int index, const QStringList& texts) {
    if (!texts.isEmpty()) rows->insert(std::clamp(index, 0, count()), texts);
}

void ListBox::removeEntry(int index) {
    if (index >= 0 && index < count()) rows->remove(index);
}

void ListBox::clear() {
    rows->clear();
}

QRect ListBox::entryRect(int index) const {
    return visualRect(rows->index(index));
}

QStringList ListBox::entries() const {
    return rows->rows;
}

void ListBox::setEntries(const QStringList& entries) {
    setUpdatesEnabled(false);
    clear();
    insertEntries(0, entries);
    setUpdatesEnabled(true);
}

namespace {
// The list of the same window whose viewport lies under a global point, with the point in
// that viewport's coordinates.
ListBox* listAt(const QWidget* from, const QPoint& global, QPoint* local) {
    for (ListBox* list : from->window()->findChildren<ListBox*>()) {
        const QPoint p = list->viewport()->mapFromGlobal(global);
        if (list->isVisible() && list->viewport()->rect().contains(p)) {
            *local = p;
            return list;
        }
    }
    return nullptr;
}

// The list that the left button was pressed on, until it is released. Moves and the release
// belong to it even when they reach another list (as events sent straight to that list do).
QPointer<ListBox> pressedList;
} // namespace

void ListBox::mousePressEvent(QMouseEvent* event) {
    pressedOnEntry = itemAtPos(event->position().toPoint()) >= 0;
    if (pressedOnEntry)
        QListView::mousePressEvent(event);
    else
        setFocus(Qt::MouseFocusReason);
    if (event->button() == Qt::LeftButton) {
        pressedList = this;
        dragging = false;
        pressPos = event->globalPosition().toPoint();
    }
}

void ListBox::mouseMoveEvent(QMouseEvent* event) {
    if (!pressedList || !(event->buttons() & Qt::LeftButton)) {
        QListView::mouseMoveEvent(event);
        return;
    }
    pressedList->dragTo(event->globalPosition().toPoint());
}

void ListBox::dragTo(const QPoint& global) {
    if (!dragging) {
        if ((global - pressPos).manhattanLength() < QApplication::startDragDistance()) return;
        dragging = true;
        emit dragStarted();
    }
    QPoint local;
    if (ListBox* target = listAt(this, global, &local)) {
        bool accept = false;
        emit target->dragOver(this, local, accept);
    }
}

void ListBox::mouseReleaseEvent(QMouseEvent* event) {
    ListBox* source = event->button() == Qt::LeftButton ? pressedList.data() : nullptr;
    if (source) pressedList = nullptr;
    if (!source || !source->dragging) {
        if (pressedOnEntry) QListView::mouseReleaseEvent(event);
        return;
    }
    // Not the view's own release: it would apply a selection deferred from the press at the
    // drop point and so clear the selection the drop leaves.
    source->setState(QAbstractItemView::NoState);
    source->dropAt(event->globalPosition().toPoint());
}

void ListBox::dropAt(const QPoint& global) {
    dragging = false;
    QPoint local;
    ListBox* target = listAt(this, global, &local);
    if (!target) return;
    bool accept = false;
    emit target->dragOver(this, local, accept);
    if (accept) emit target->dragDrop(this, local);
}

void ListBox::mouseDoubleClickEvent(QMouseEvent* event) {
    QListView::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton && itemAtPos(event->position().toPoint()) >= 0)
        emit doubleClicked();
}
