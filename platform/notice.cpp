// The notice: a frameless window that never takes the focus, placed over the lower middle of
// the program's window, so that no control moves and every key still reaches the window or
// the program in front.
#include "platform/notice.h"

#include "platform/log.h"

#include <QApplication>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

namespace {
QPointer<Notice> shownNotice;

// The program's main window to show near (a dialog may close before the notice goes); the
// active window where there is none.
QWidget* programWindow() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && !w->parentWidget() && w->windowType() == Qt::Window) return w;
    return QApplication::activeWindow();
}
} // namespace

Notice::Notice(QWidget* owner)
    : QFrame(owner, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus),
      window(owner), label(new QLabel(this)) {
    setObjectName(QStringLiteral("notice"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_DeleteOnClose);
    setFocusPolicy(Qt::NoFocus);
    setFrameShape(QFrame::Box);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(255, 255, 225));
    pal.setColor(QPalette::WindowText, Qt::black);
    setPalette(pal);
    label->setTextFormat(Qt::RichText);
    label->setWordWrap(true);
    label->setFocusPolicy(Qt::NoFocus);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 8, 10, 8);
    layout->addWidget(label);
    timer.setSingleShot(true);
    connect(&timer, &QTimer::timeout, this, &QWidget::close);
}

void Notice::tell(const QString& caption, const QString& text, QWidget* window) {
    qCInfo(lcDesk).noquote() << "Hinweis:" << caption << text;
    if (!window) window = programWindow();
    if (window) window = window->window();
    if (!shownNotice || shownNotice->window != window) {
        if (shownNotice) shownNotice->close();
        shownNotice = new Notice(window);
    }
    shownNotice->add(caption, text);
}

Notice* Notice::current() {
    return shownNotice;
}

void Notice::add(const QString& caption, const QString& text) {
    shown << caption + ": " + text;
    html << "<b>" + caption.toHtmlEscaped() + "</b><br>" +
                text.toHtmlEscaped().replace('\n', QStringLiteral("<br>"));
    while (html.size() > maxMessages)
        html.removeFirst();
    label->setText(html.join(QStringLiteral("<hr>")));
    place();
    show();
    raise();
    timer.start(shownMs);
}

void Notice::place() {
    const QRect area =
        window ? window->frameGeometry() : QApplication::primaryScreen()->availableGeometry();
    const int width = std::min(520, std::max(200, area.width() - 40));
    label->setFixedWidth(width - 20);
    adjustSize();
    const int height = std::min(sizeHint().height(), std::max(80, area.height() / 2));
    resize(width, height);
    move(area.x() + (area.width() - width) / 2, area.y() + area.height() - height - 40);
}

void Notice::mousePressEvent(QMouseEvent*) {
    close();
}
