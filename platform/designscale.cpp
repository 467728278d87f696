// Scaling the design: the design's geometry and type size of each control are kept on the
// control itself, so a control that goes takes its record with it.
#include "platform/designscale.h"

#include "platform/controls.h"

#include <QChildEvent>
#include <QGroupBox>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace {
const char* const geometryKey = "designGeometry";
const char* const pixelSizeKey = "designPixelSize";
const char* const scaleKey = "designScale";
// What the scaling last showed; a control that shows something else was placed or given its
// type anew by code, in the design's pixels.
const char* const shownGeometryKey = "shownGeometry";
const char* const shownPixelSizeKey = "shownPixelSize";

double scaleOf(const QWidget* w) {
    const QVariant s = w->window()->property(scaleKey);
    return s.isValid() ? s.toDouble() : 1.0;
}

int scaled(int design, double s) {
    return int(std::lround(design * s));
}

// Both edges scaled, so that controls that meet in the design still meet.
QRect scaled(const QRect& r, double s) {
    const int left = scaled(r.x(), s);
    const int top = scaled(r.y(), s);
    return {left, top, scaled(r.x() + r.width(), s) - left, scaled(r.y() + r.height(), s) - top};
}

// A widget whose children stand where the design put them; other widgets (lists, sliders,
// anything with a layout) place their own children.
bool placesByDesign(const QWidget* w) {
    if (w->layout()) return false;
    const QMetaObject* kind = w->metaObject();
    return qobject_cast<const QGroupBox*>(w) || qobject_cast<const Panel*>(w) ||
           kind == &QWidget::staticMetaObject || kind == &QFrame::staticMetaObject;
}

// Type given in points (none of the design's) is left as it is.
void showTypeSize(QWidget* w, int pixelSize, double s) {
    if (pixelSize <= 0) return;
    const int shown = std::max(1, scaled(pixelSize, s));
    w->setProperty(shownPixelSizeKey, shown);
    QFont f = w->font();
    if (f.pixelSize() == shown) return;
    f.setPixelSize(shown);
    w->setFont(f);
}

// Takes in where `w` stands in the design: at first sight where it stands, later the place or
// the size that code has given it since the last scaling.
void readPlace(QWidget* w) {
    const QVariant design = w->property(geometryKey);
    if (!design.isValid()) {
        w->setProperty(geometryKey, w->geometry());
        return;
    }
    QRect place = design.toRect();
    const QRect shown = w->property(shownGeometryKey).toRect();
    if (w->pos() != shown.topLeft()) place.moveTo(w->pos());
    if (w->size() != shown.size()) place.setSize(w->size());
    w->setProperty(geometryKey, place);
}

// The same for its type: at first sight its own or else its parent's, later what code has set.
void readType(QWidget* w, int inheritedPixelSize) {
    const bool ownType = w->testAttribute(Qt::WA_SetFont);
    const QVariant shown = w->property(shownPixelSizeKey);
    if (!w->property(pixelSizeKey).isValid())
        w->setProperty(pixelSizeKey, ownType ? w->font().pixelSize() : inheritedPixelSize);
    else if (ownType && shown.isValid() && shown.toInt() != w->font().pixelSize())
        w->setProperty(pixelSizeKey, w->font().pixelSize());
}
} // namespace

DesignScale::DesignScale(QWidget* frame, QSize size) : QObject(frame), window(frame), design(size) {
    window->installEventFilter(this);
    apply();
}

double DesignScale::factorFor(QSize w, QSize d) {
    return std::max(1.0, std::min(double(w.width()) / d.width(), double(w.height()) / d.height()));
}

QRect DesignScale::designArea() const {
    const QSize shown(scaled(design.width(), scale), scaled(design.height(), scale));
    const QSize free = window->size() - shown;
    return {QPoint(std::max(0, free.width() / 2), std::max(0, free.height() / 2)), shown};
}

QRect DesignScale::designGeometry(const QWidget* w) {
    const QVariant g = w->property(geometryKey);
    return g.isValid() ? g.toRect() : w->geometry();
}

void DesignScale::setDesignPixelSize(QWidget* w, int pixelSize) {
    w->setProperty(pixelSizeKey, pixelSize);
    showTypeSize(w, pixelSize, scaleOf(w));
}

void DesignScale::apply() {
    pending = false;
    scale = factorFor(window->size(), design);
    window->setProperty(scaleKey, scale);
    readType(window, 0);
    showTypeSize(window, window->property(pixelSizeKey).toInt(), scale);
    placeChildren(window, designArea().topLeft());
    emit rescaled();
}

void DesignScale::applyLater() {
    if (pending) return;
    pending = true;
    QTimer::singleShot(0, this, &DesignScale::apply);
}

void DesignScale::placeChildren(QWidget* container, QPoint offset) {
    const int inherited = container->property(pixelSizeKey).toInt();
    for (QObject* child : container->children()) {
        auto* w = qobject_cast<QWidget*>(child);
        if (!w || w->isWindow()) continue;
        readPlace(w);
        readType(w, inherited);
        w->setGeometry(scaled(designGeometry(w), scale).translated(offset));
        // As Qt has it, held to the control's least and largest size.
        w->setProperty(shownGeometryKey, w->geometry());
        // Type of its own is set to scale; inherited type follows its parent's.
        if (w->testAttribute(Qt::WA_SetFont))
            showTypeSize(w, w->property(pixelSizeKey).toInt(), scale);
        if (placesByDesign(w)) {
            w->installEventFilter(this);
            placeChildren(w, {});
        }
    }
}

bool DesignScale::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window && event->type() == QEvent::Resize) {
        apply();
    } else if (event->type() == QEvent::ChildAdded) {
        // Its maker places it after this event; it is taken in once the maker is done.
        if (static_cast<QChildEvent*>(event)->child()->isWidgetType()) applyLater();
    }
    return QObject::eventFilter(watched, event);
}
