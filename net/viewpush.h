// When the view of the show goes out to those who follow it over the network (OSC subscribers,
// the remote's pages): soon after each change, changes close together in one push, and on a
// heartbeat while nothing changes.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <functional>

class ViewPush : public QObject {
    Q_OBJECT
public:
    // Changes that come faster than this go out together, so that a fader pulled across its
    // range does not flood the network.
    static constexpr int minIntervalMs = 10;
    // The view goes out this often while nothing changes, so that the time left counts from
    // fresh figures and a page knows it is connected.
    static constexpr int heartbeatMs = 1000;

    // `followed`: whether anyone follows now; `push` sends the view; `beat` is the heartbeat's
    // work (the push, and whatever else is looked at once a second).
    ViewPush(std::function<bool()> followed, std::function<void()> push, std::function<void()> beat,
             QObject* parent);

    // A push soon: at once when the last went out minIntervalMs ago, else when it has.
    void schedule();
    // A push in `ms` (what a spent budget held back), unless one is due already.
    void retryIn(int ms);
    // The moment something went out, from which the next push keeps its distance.
    void pushed() { lastPushed.start(); }
    void beating(bool on);
    void stop();

private:
    std::function<bool()> followed;
    QTimer soon;
    QTimer heartbeat;
    QElapsedTimer lastPushed;
};

// Every change of `view` and every command of `commands` (a ShowView and Commands, named here
// by their signals alone, as they live above) makes a push soon.
template <typename View, typename Commands>
void pushOnChange(ViewPush& push, View& view, Commands& commands) {
    QObject::connect(&view, &View::changed, &push, &ViewPush::schedule);
    QObject::connect(&commands, &Commands::volumeSet, &push, &ViewPush::schedule);
    // A command's effect shows at once, also where the view tells its change only later.
    QObject::connect(&commands, &Commands::ran, &push, &ViewPush::schedule);
}
