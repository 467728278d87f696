// Pre-listening on headphones: a third player of its own on the device `AusgabeVorhoeren`
// names, started from a headphone button beside each slot's "...", from the lists' menus and
// with Strg+Leertaste on the selected song, shown in a slim bar while it plays. It is no
// command and no part of the show: ducking, loudness matching, the play log, the journal, OSC
// and the remote know only the two main players, and it never plays on any other device.
#pragma once

#include "vocabulary/options.h"

#include <QKeySequence>
#include <QObject>
#include <QString>

#include <array>
#include <functional>

class MediaPlayer;
class PrelistenBar;
class QAction;
class QMenu;
class QPushButton;
class QShortcut;
class QTimer;
class QWidget;
class ListBox;

// Where pre-listening attaches, given by the window's side.
struct PrelistenPlaces {
    // Holds the bar, the player and the key; the notices are its boxes.
    QWidget* window = nullptr;
    // A headphone button is added to each, in slot order.
    std::array<QWidget*, 4> slotPanels{};
    // The file each slot has now, by its place in slot order.
    std::function<QString(size_t slot)> slotFile;
    // The two lists and their menus; Strg+Leertaste plays the selection of the one that last
    // had the focus.
    std::array<ListBox*, 2> lists{};
    std::array<QMenu*, 2> menus{};
};

inline const QKeySequence prelistenKey{Qt::CTRL | Qt::Key_Space};

class Prelisten : public QObject {
    Q_OBJECT
public:
    // Nothing shows and nothing plays until the first follow().
    Prelisten(const PrelistenPlaces& places, QObject* parent);

    // A device is set: the buttons, the menu entries and the key are there.
    bool enabled() const;
    // The file that pre-listens; empty when none does.
    QString file() const { return playingFile; }

    // Plays `path` on the headphones from its start, in place of what pre-listens; a refused
    // device or a file that cannot be opened is said in a notice and nothing plays.
    void start(const QString& path);
    // `path` pre-listens: it stops; otherwise it starts.
    void toggle(const QString& path);
    void stop();
    // Jumps within the file that pre-listens.
    void jump(int ms);
    // Takes up the options: the device, and whether the key is free; a start checks its
    // device against the outputs these give the arena.
    void follow(const Options& options);

    MediaPlayer* player;
    PrelistenBar* bar;
    // Beside each slot's "...", in slot order.
    std::array<QPushButton*, 4> slotButtons{};
    // In each list's menu while a device is set: "Vorhören" and "Vorhören stoppen".
    std::array<QAction*, 2> listStart{};
    std::array<QAction*, 2> listStop{};

signals:
    // Pre-listening began or ended (stopped, at its end, failed).
    void playingChanged(bool playing);

private:
    void showMenus(bool enabled);
    void ended();
    void finish(const QString& message);
    void tick();
    void showButtons();
    // The song Strg+Leertaste means: the selection of the list that has or last had the focus.
    QString selectedSong() const;
    void tell(const QString& message) const;

    PrelistenPlaces places;
    Options options;
    QShortcut* shortcut = nullptr;
    QTimer* timer;
    QString playingFile;
    QString device;    // the one the player was given
    int plays = 0;     // Plays whose notice has not come yet
    ListBox* lastList; // the list that last had the focus
    bool menusShown = false;
};
