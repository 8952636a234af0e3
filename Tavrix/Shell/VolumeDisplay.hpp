#pragma once
// The volume display the shell shows after a change of the master volume, from the facts of
// the moment. Main thread only.

#include "TavrixShared/Localization/AppLanguage.hpp"
#include "TavrixShared/Model/AudioDeviceInfo.hpp"
#include "TavrixShared/Protocol/CoreToUIMessage.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace tavrix {

struct VolumeDisplayFacts {
    float level = 0;
    bool muted = false;
    bool isSoftware = false;
    std::string deviceName;
    bool deviceIsBluetooth = false;
    std::vector<AudioDeviceInfo> outputDevices;
    std::uint32_t defaultOutputDeviceID = 0;
    bool eqActive = false;
    AppLanguage language = AppLanguage::system;
};

/// The default output's own symbol when the list knows it, else headphones for Bluetooth and a
/// speaker otherwise; the badges in the display's language.
CoreToUIMessage::ShowHUDVolume makeVolumeDisplay(const VolumeDisplayFacts& facts);

} // namespace tavrix
