// The window's design at any size: each control keeps the place and the type size it was
// designed with and is shown at the window's scale, so that a maximised window grows its
// controls and their text instead of leaving them small in a corner.
#pragma once

#include <QObject>
#include <QRect>
#include <QSize>

class QWidget;

class DesignScale : public QObject {
    Q_OBJECT
public:
    // Follows the size of `window`, whose design is `design` pixels large. Every control of
    // the window at this moment is taken to stand where the design puts it; controls made
    // later are taken in as they come, at the place and type size their maker gave them.
    DesignScale(QWidget* window, QSize design);

    // min(width / design width, height / design height), never below 1: the design keeps its
    // shape, and a window smaller than the design shows it cut, not squeezed.
    static double factorFor(QSize window, QSize design);
    double factor() const { return scale; }
    // Where the design lies in the window: centred, so a maximised window on a screen of
    // another shape keeps its margins even on both sides.
    QRect designArea() const;

    // Where `w` stands in the design, whatever the window's size now.
    static QRect designGeometry(const QWidget* w);
    // Sets `w`'s type to `pixelSize` pixels of the design, shown at its window's scale.
    static void setDesignPixelSize(QWidget* w, int pixelSize);

signals:
    // The controls have their new places and sizes; texts fitted to a width may be fitted
    // again.
    void rescaled();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void apply();
    void applyLater();
    void placeChildren(QWidget* container, QPoint offset);

    QWidget* window;
    QSize design;
    double scale = 1;
    bool pending = false;
};
