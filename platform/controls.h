// The few controls that Qt does not give in the shape the window needs: a coloured panel, an
// edit that reports double-clicks, a progress bar that clamps, a file dialog, a list box with
// the drag events of the window's lists.
#pragma once

#include <QColor>
#include <QFileDialog>
#include <QFrame>
#include <QLineEdit>
#include <QListView>
#include <QProgressBar>
#include <QSet>

#include <functional>

class Panel : public QFrame {
    Q_OBJECT
public:
    explicit Panel(QWidget* parent = nullptr);
    void setColor(const QColor& color);
    QColor color() const { return fill; }

private:
    QColor fill;
};

// The operator's mark on a file that is gone: its name struck through, with this hint.
inline constexpr const char* missingFileHint = "Datei fehlt";

class Edit : public QLineEdit {
    Q_OBJECT
public:
    using QLineEdit::QLineEdit;
    // Shows the file named here as gone (struck through, red, hint "Datei fehlt") or not.
    void setMissing(bool missing);
    bool isMissing() const { return missing; }

signals:
    void doubleClicked();

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    bool missing = false;
    QColor normalText;
};

class ProgressBar : public QProgressBar {
    Q_OBJECT
public:
    using QProgressBar::QProgressBar;
    // A position outside the range is held at its nearer end, where QProgressBar would
    // ignore it.
    void setPosition(int position);
    // A lasting text on the bar (empty: none), with a longer hint.
    void setMark(const QString& text, const QString& hint = {});
    QString mark() const { return markText; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // The mark cut to the bar's width.
    void fitMark();
    QString markText;
};

// The settings of a file dialog; the dialog itself is built only when it is shown, so that
// the window's six dialogs cost nothing at start.
class FileDialog : public QObject {
    Q_OBJECT
public:
    FileDialog(QWidget* parent, QFileDialog::AcceptMode mode);
    void setWindowTitle(const QString& title) { caption = title; }
    void setNameFilter(const QString& filter) { nameFilter = filter; }
    void setFileMode(QFileDialog::FileMode mode) { fileMode = mode; }
    void setDefaultSuffix(const QString& suffix) { defaultSuffix = suffix; }
    void setOption(QFileDialog::Option option) { options |= option; }
    void setInitialDir(const QString& folder);
    QDir directory() const { return QDir(initialDir); }

    // Shows the dialog modally; false when the user cancels.
    bool Execute();
    QString FileName() const { return files.isEmpty() ? QString() : files.first(); }
    QStringList Files() const { return files; }

private:
    QWidget* owner;
    QFileDialog::AcceptMode acceptMode;
    QFileDialog::FileMode fileMode = QFileDialog::AnyFile;
    QFileDialog::Options options = QFileDialog::DontUseNativeDialog;
    QString caption, nameFilter, defaultSuffix, initialDir;
    QStringList files;
};

class EntryModel;

// A list of single selection that raises the drag events from its own mouse handling, so
// that a drag can be driven with plain mouse events.
class ListBox : public QListView {
    Q_OBJECT
public:
    explicit ListBox(QWidget* parent = nullptr);

    // The entries are the lines of a list file, held as one list of texts: ten thousand of them
    // are taken up at once, not item by item. Each change tells the model's observers as a list
    // widget would: a reset, then the inserted, removed or changed rows.
    int count() const;
    // The entry at `index`; empty outside the list.
    QString entry(int index) const;
    void setEntry(int index, const QString& text);
    void addEntry(const QString& text) { insertEntries(count(), {text}); }
    void addEntries(const QStringList& texts) { insertEntries(count(), texts); }
    void insertEntry(int index, const QString& text) { insertEntries(index, {text}); }
    void insertEntries(int index, const QStringList& texts);
    void removeEntry(int index);
    void clear();
    // Where the entry at `index` is drawn, in viewport coordinates.
    QRect entryRect(int index) const;

    // Entry under a point in viewport coordinates; -1 when there is none.
    int itemAtPos(const QPoint& pos) const;
    // Selected entry, -1 when none.
    int selectedIndex() const;
    // Makes `index` the only selected entry and scrolls it into view.
    void selectIndex(int index);
    QStringList entries() const;
    void setEntries(const QStringList& entries);
    // Shows every entry of this text as a file that is gone (greyed, struck through, hint
    // "Datei fehlt") or not; the mark goes with the text wherever the entry moves.
    void setMissing(const QString& entry, bool missing);
    bool isMissing(const QString& entry) const { return missingEntries.contains(entry); }
    // The entries of these texts are marked as gone, all others not.
    void setMissingEntries(const QSet<QString>& entries);
    // What the operator reads for an entry; the entry itself (item text) stays what the list
    // file holds. Unset: the entry as it stands, readable.
    void setShownText(std::function<QString(const QString& entry)> shown);
    QString shownText(int index) const;
    QString shownTextOf(const QString& entry) const;
    // The entry that sounds, marked apart from the selection; -1: none.
    void setSoundingIndex(int index);
    int soundingIndex() const { return sounding; }

signals:
    void doubleClicked();
    // An entry was marked as gone or as there again.
    void missingChanged();
    void dragStarted();
    void dragOver(QObject* source, const QPoint& pos, bool& accept);
    void dragDrop(QObject* source, const QPoint& pos);

protected:
    // A press below the last entry keeps the selection, and a double-click there is no
    // double-click on a song.
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    // A move with the button held, at a global point: starts the drag past the drag distance,
    // then raises drag-over on the list under the point.
    void dragTo(const QPoint& global);
    // The release of a drag: drag-over, then the drop when the list under the point accepts.
    void dropAt(const QPoint& global);

    EntryModel* rows;
    QPoint pressPos; // global
    bool dragging = false;
    bool pressedOnEntry = false;
    QSet<QString> missingEntries;
    std::function<QString(const QString&)> shown;
    int sounding = -1;
};
