// The volume command over the table of open player devices.
#include "platform/mci.h"

#include "platform/audiodevices.h"

#include <map>
#include <mutex>

namespace {
struct DeviceTable {
    std::mutex mutex;
    std::map<uint32_t, std::function<void(int)>> devices;
    uint32_t nextId = 1;
};

DeviceTable& table() {
    static DeviceTable t;
    return t;
}
} // namespace

uint32_t registerAudioDevice(std::function<void(int volume)> setVolume) {
    DeviceTable& t = table();
    std::lock_guard lock(t.mutex);
    uint32_t id = t.nextId++;
    if (id == 0) id = t.nextId++; // never hand out 0, even after wrapping
    t.devices[id] = std::move(setVolume);
    return id;
}

void unregisterAudioDevice(uint32_t deviceId) {
    DeviceTable& t = table();
    std::lock_guard lock(t.mutex);
    t.devices.erase(deviceId);
}

uint32_t mciSendCommandA(uint32_t deviceId, uint32_t command, uintptr_t flags, uintptr_t param) {
    DeviceTable& t = table();
    std::lock_guard lock(t.mutex);
    auto it = t.devices.find(deviceId);
    if (deviceId == 0 || it == t.devices.end()) return MCIERR_INVALID_DEVICE_ID;
    if (command != MCI_SETAUDIO) return MCIERR_UNRECOGNIZED_COMMAND;
    const uintptr_t needed = MCI_DGV_SETAUDIO_ITEM | MCI_DGV_SETAUDIO_VALUE;
    if ((flags & needed) != needed || param == 0) return MCIERR_MISSING_PARAMETER;
    const auto* parms = reinterpret_cast<const MCI_DGV_SETAUDIO_PARMS*>(param);
    if (parms->dwItem != MCI_DGV_SETAUDIO_VOLUME) return MCIERR_UNRECOGNIZED_COMMAND;
    if (parms->dwValue > 1000) return MCIERR_BAD_INTEGER;
    it->second(static_cast<int>(parms->dwValue));
    return MMSYSERR_NOERROR;
}

uint32_t sendVolume(uint32_t deviceId, int volume) {
    MCI_DGV_SETAUDIO_PARMS parms;
    parms.dwItem = MCI_DGV_SETAUDIO_VOLUME;
    parms.dwValue = uint32_t(volume);
    return mciSendCommandA(deviceId, MCI_SETAUDIO, MCI_DGV_SETAUDIO_ITEM | MCI_DGV_SETAUDIO_VALUE,
                           reinterpret_cast<uintptr_t>(&parms));
}
