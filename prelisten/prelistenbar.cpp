#include "prelisten/prelistenbar.h"

#include "platform/pathbytes.h"
#include "vocabulary/timetext.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTimer>

JumpSlider::JumpSlider(QWidget* parent) : QSlider(Qt::Horizontal, parent) {
    connect(this, &QSlider::sliderReleased, this, [this] { emit jumped(value()); });
    // A key or a page step: the value changes after the action, so it is read a moment later.
    connect(this, &QAbstractSlider::actionTriggered, this, [this](int action) {
        if (action == SliderMove) return;
        QTimer::singleShot(0, this, [this] { emit jumped(value()); });
    });
}

int JumpSlider::valueAt(int x) const {
    QStyleOptionSlider opt;
    initStyleOption(&opt);
    const QRect groove =
        style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderGroove, this);
    const QRect handle =
        style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, this);
    const int span = std::max(1, groove.width() - handle.width());
    return QStyle::sliderValueFromPosition(minimum(), maximum(),
                                           x - groove.x() - handle.width() / 2, span);
}

void JumpSlider::mousePressEvent(QMouseEvent* event) {
    QStyleOptionSlider opt;
    initStyleOption(&opt);
    const QRect handle =
        style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, this);
    if (event->button() != Qt::LeftButton || handle.contains(event->position().toPoint()))
        return QSlider::mousePressEvent(event);
    const int value = valueAt(int(event->position().x()));
    setValue(value);
    event->accept();
    emit jumped(value);
}

namespace {
QLabel* text(QWidget* parent, const char* name, QRect geometry, Qt::Alignment align) {
    auto* l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setGeometry(geometry);
    l->setAlignment(align | Qt::AlignVCenter);
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, Qt::white);
    l->setPalette(pal);
    return l;
}
} // namespace

PrelistenBar::PrelistenBar(QWidget* parent) : Panel(parent) {
    setObjectName("PrelistenBar");
    setColor(QColor(0x30, 0x30, 0x30));
    caption = text(this, "lblVorhoeren", {6, 3, 64, 20}, Qt::AlignLeft);
    caption->setText(QString::fromUtf8("Vorhören:"));
    QFont bold = caption->font();
    bold.setBold(true);
    caption->setFont(bold);
    file = text(this, "lblVorhoerenDatei", {72, 3, 262, 20}, Qt::AlignLeft);
    played = text(this, "lblVorhoerenGespielt", {338, 3, 44, 20}, Qt::AlignRight);
    position = new JumpSlider(this);
    position->setObjectName("sldVorhoerenPosition");
    position->setGeometry(388, 3, 296, 20);
    position->setSingleStep(5000);
    position->setPageStep(10000);
    position->setToolTip(QString::fromUtf8("Klicken oder ziehen: an diese Stelle springen"));
    left = text(this, "lblVorhoerenRest", {688, 3, 56, 20}, Qt::AlignLeft);
    volumeCaption = text(this, "lblVorhoerenLautstaerke", {748, 3, 60, 20}, Qt::AlignRight);
    volumeCaption->setText(QString::fromUtf8("Lautstärke"));
    volume = new QSlider(Qt::Horizontal, this);
    volume->setObjectName("sldVorhoerenLautstaerke");
    volume->setGeometry(812, 3, 78, 20);
    volume->setRange(0, 1000);
    volume->setPageStep(100);
    volume->setToolTip(QString::fromUtf8("Lautstärke im Kopfhörer"));
    stop = new QPushButton(QString::fromUtf8("■"), this);
    stop->setObjectName("btnVorhoerenStop");
    stop->setGeometry(896, 2, 28, 22);
    stop->setToolTip(QString::fromUtf8("Vorhören stoppen"));
    stop->setFocusPolicy(Qt::NoFocus);
    hide();
}

void PrelistenBar::showFile(const QString& name, const QString& path, int lengthMs) {
    file->setText(file->fontMetrics().elidedText(name, Qt::ElideMiddle, file->width()));
    file->setToolTip(readablePath(path));
    showPosition(lengthMs, 0);
    setVisible(true);
    raise();
}

void PrelistenBar::showPosition(int lengthMs, int positionMs) {
    played->setText(clockText(positionMs / 1000));
    left->setText("-" + clockText(lengthMs / 1000 - positionMs / 1000));
    if (position->maximum() != lengthMs) position->setRange(0, lengthMs);
    if (!position->isSliderDown()) {
        const QSignalBlocker quiet(position);
        position->setValue(positionMs);
    }
}
