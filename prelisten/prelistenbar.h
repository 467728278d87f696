// The slim bar of the pre-listen player, in the free strip under the two groups: the file, the
// time played and left, a slider to jump within the file, its own volume and a stop button.
// Shown only while something pre-listens.
#pragma once

#include "platform/controls.h"

#include <QSlider>

class QLabel;
class QPushButton;

// A position slider that jumps: a click on the groove goes straight to that place, a dragged
// handle goes where it is let go, a key moves by steps; each reports the place once.
class JumpSlider : public QSlider {
    Q_OBJECT
public:
    explicit JumpSlider(QWidget* parent = nullptr);
    // The value at `x` in the slider's own coordinates, as a click there would choose it.
    int valueAt(int x) const;

signals:
    void jumped(int value);

protected:
    void mousePressEvent(QMouseEvent* event) override;
};

class PrelistenBar : public Panel {
    Q_OBJECT
public:
    explicit PrelistenBar(QWidget* parent);

    // The file that begins to play: its name, with the whole path as the hint.
    void showFile(const QString& name, const QString& path, int lengthMs);
    // How far it played: the texts, and the slider unless it is held.
    void showPosition(int lengthMs, int positionMs);

    QLabel* caption;
    QLabel* file;
    QLabel* played;
    QLabel* left;
    JumpSlider* position;
    QLabel* volumeCaption;
    QSlider* volume;
    QPushButton* stop;
};
