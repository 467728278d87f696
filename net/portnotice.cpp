// The log line at once, the notice from the event loop.
#include "net/portnotice.h"

#include "platform/notice.h"

#include <QTimer>

void tellPortNotOpened(const QLoggingCategory& (*category)(), const QString& caption, int port,
                       const QString& why, const QString& consequence, QObject* context) {
    const QString text =
        QString::fromUtf8("Port %1 kann nicht geöffnet werden (%2). ").arg(port).arg(why) +
        consequence;
    qCWarning(category).noquote() << caption + ":" << text;
    QTimer::singleShot(0, context, [caption, text] { Notice::tell(caption, text); });
}
