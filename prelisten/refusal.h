// Whether a pre-listen device may be used: the headphones must never be a device that the
// arena hears.
#pragma once

#include <QString>

#include <functional>

struct Options;

// The German reason why the pre-listen device of `options` is refused, empty when it is off or
// may be used: it is the device of a main player, or the system's default while a main player
// plays on the default. `defaultDevice` names the default (empty when unknown); it asks the
// sound system, so it is called only where a main player plays on the default.
QString prelistenRefusal(const Options& options, const std::function<QString()>& defaultDevice);
