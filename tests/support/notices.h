// Watching the program's notices as an operator's eye would: every message as it appears, and
// a moment to look at the program's state when one does.
#pragma once

#include "platform/notice.h"

#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <functional>

class NoticeWatcher {
public:
    // `onNew` runs as each message appears.
    explicit NoticeWatcher(std::function<void()> onNew = {}) : onNew(std::move(onNew)) {
        // What was shown before is not this watcher's.
        last = Notice::current();
        counted = last ? last->messages().size() : 0;
        QObject::connect(&timer, &QTimer::timeout, [this] { look(); });
        timer.start(5);
    }
    // "caption: text" of every message seen, in order.
    QStringList seen;
    QString all() const { return seen.join('\n'); }

private:
    void look() {
        Notice* notice = Notice::current();
        if (!notice) return;
        if (notice != last) {
            last = notice;
            counted = 0;
        }
        const QStringList messages = notice->messages();
        for (qsizetype i = counted; i < messages.size(); ++i) {
            seen << messages[i];
            if (onNew) onNew();
        }
        counted = messages.size();
    }

    std::function<void()> onNew;
    QTimer timer;
    QPointer<Notice> last;
    qsizetype counted = 0;
};
