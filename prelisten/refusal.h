// Whether a pre-listen device may be used: the headphones must never be a device that the
// arena hears.
#pragma once

#include <QString>

#include <functional>

class OutputDevices;
struct Options;

// The German reason why the pre-listen device of `options` is refused, empty when it is off or
// may be used: it is, or may be, the device of a main player (the same setting, the same
// device, one of several that share its name, the default that a main player plays on or falls
// back to), or its name is shared by several devices. `devices` asks the sound system; it is
// called only when a pre-listen device is set.
QString prelistenRefusal(const Options& options, const std::function<OutputDevices()>& devices);
