// The guard of a way back. A QObject emits destroyed() before it drops the events still posted
// to it, so one cleared there leaves no way for a result to reach an object that is gone.
#include "platform/postback.h"

#include <QMetaObject>

std::shared_ptr<PostBackGuard> PostBackGuard::watch(QObject* owner) {
    auto guard = std::make_shared<PostBackGuard>();
    guard->owner = owner;
    // Direct: it runs in the owner's destructor, before its pending events are removed.
    QObject::connect(owner, &QObject::destroyed, [weak = std::weak_ptr(guard)] {
        if (const auto g = weak.lock()) {
            std::lock_guard lock(g->mutex);
            g->owner = nullptr;
        }
    });
    return guard;
}

bool PostBackGuard::post(std::function<void(QObject*)> fn) {
    std::lock_guard lock(mutex);
    if (!owner) return false;
    QObject* to = owner;
    QMetaObject::invokeMethod(
        to, [to, fn = std::move(fn)] { fn(to); }, Qt::QueuedConnection);
    return true;
}
