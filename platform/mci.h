// The volume command as one call over the table of open players: a device id, a command,
// flags and a parameter block, so a closed or unknown player is refused in one place.
#pragma once

#include <cstdint>

constexpr uint32_t MCI_SETAUDIO = 0x0873;
constexpr uint32_t MCI_DGV_SETAUDIO_ITEM = 0x00800000;
constexpr uint32_t MCI_DGV_SETAUDIO_VALUE = 0x01000000;
constexpr uint32_t MCI_DGV_SETAUDIO_VOLUME = 0x4002;

constexpr uint32_t MMSYSERR_NOERROR = 0;
constexpr uint32_t MCIERR_INVALID_DEVICE_ID = 257;
constexpr uint32_t MCIERR_UNRECOGNIZED_COMMAND = 261;
constexpr uint32_t MCIERR_BAD_INTEGER = 270;
constexpr uint32_t MCIERR_MISSING_PARAMETER = 273;

struct MCI_DGV_SETAUDIO_PARMS {
    uintptr_t dwCallback = 0;
    uint32_t dwItem = 0;
    uint32_t dwValue = 0;
    uint32_t dwOver = 0;
    const char* lpstrAlgorithm = nullptr;
    const char* lpstrQuality = nullptr;
};

// Returns 0 on success; an unknown or zero device id, an unknown command or item, or a value
// above 1000 returns an error code and changes nothing.
uint32_t mciSendCommandA(uint32_t deviceId, uint32_t command, uintptr_t flags, uintptr_t param);

// The volume command both players' sliders send: MCI_SETAUDIO with item and value, no wait
// and no notice. Returns the command's result; a closed player's id 0 is refused.
uint32_t sendVolume(uint32_t deviceId, int volume);
