// A short message that takes no keys and no focus: it appears over the lower part of the
// window, and goes by itself after a few seconds or at a click. What the program has to say on
// its own (a song passed over, a lost output, a file that is gone) goes here, so that no box
// waiting for OK ever holds back a key.
#pragma once

#include <QFrame>
#include <QPointer>
#include <QTimer>

class QLabel;

class Notice : public QFrame {
    Q_OBJECT
public:
    // Long enough to read a few lines at a glance.
    static constexpr int shownMs = 8000;
    // At most this many messages are shown at once; older ones make room.
    static constexpr int maxMessages = 6;

    // Shows `text` under `caption` near `window` (by default the program's visible window). A
    // message that comes while one is shown joins it, and the time starts again.
    static void tell(const QString& caption, const QString& text, QWidget* window = nullptr);
    // The notice now shown, null when none is.
    static Notice* current();

    // Every message shown, as "caption: text".
    QStringList messages() const { return shown; }

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    explicit Notice(QWidget* window);
    void add(const QString& caption, const QString& text);
    void place();

    QWidget* window;
    QLabel* label;
    QTimer timer;
    QStringList shown;
    QStringList html;
};
