// The one way back from a worker thread to the object that gave it work: a result is posted to
// the object's own thread and runs there only if the object still lives when it arrives.
#pragma once

#include <QObject>

#include <functional>
#include <memory>
#include <mutex>
#include <utility>

// Shared by every copy of one PostBack; cleared as its owner is destroyed.
class PostBackGuard {
public:
    static std::shared_ptr<PostBackGuard> watch(QObject* owner);
    // Any thread. False when the owner is gone already.
    bool post(std::function<void(QObject*)> fn);

private:
    std::mutex mutex; // held across a post, so an owner cannot go while one is underway
    QObject* owner = nullptr;
};

template <typename Owner> class PostBack {
public:
    PostBack() = default; // posts nowhere
    explicit PostBack(Owner* owner) : guard(PostBackGuard::watch(owner)) {}

    // Any thread, and cheap to copy to one. `fn(owner)` runs later on the owner's thread, as a
    // posted event, unless the owner is destroyed before it arrives. False when it is gone now.
    template <typename Fn> bool post(Fn fn) const {
        return guard && guard->post([fn = std::move(fn)](QObject* owner) mutable {
            fn(*static_cast<Owner*>(owner));
        });
    }

private:
    std::shared_ptr<PostBackGuard> guard;
};
