// The table of open player devices that the volume command looks players up in; the media
// player registers each opened file and unregisters it when closed.
#pragma once

#include <cstdint>
#include <functional>

// Registers a device that takes volumes 0..1000; returns its new nonzero id.
uint32_t registerAudioDevice(std::function<void(int volume)> setVolume);
void unregisterAudioDevice(uint32_t deviceId);
