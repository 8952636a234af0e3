#pragma once
// Which preset an output device gets when automatic device profiles are on: the one remembered
// for the device, else a user preset named after it, else a built-in chosen from what its name
// and transport say it is. Also the comparable core of a device name. Pure functions over fixed
// lists: any thread. The only thing changed is the device-to-preset map the caller passes in.

#include "TavrixShared/Model/AudioDeviceInfo.hpp"
#include "TavrixShared/Model/NamedPreset.hpp"

#include <map>
#include <span>
#include <string>
#include <string_view>

namespace tavrix::DeviceProfileMatcher {

/// The comparable core of a device name: lower-cased, without hands-free phrases, owner
/// prefixes and suffixes and uninformative parentheses, punctuation turned into single blanks.
std::string normalizeDeviceName(std::string_view name);

/// The preset id for the device. A choice found by name or by the built-in rules is stored in
/// `map` under the device's uid; a stale entry is left alone unless a new choice replaces it.
std::string resolvePresetID(const AudioDeviceInfo& device, std::span<const NamedPreset> presets,
                            std::map<std::string, std::string>& map, bool autoProfiles, std::string_view fallbackID);

} // namespace tavrix::DeviceProfileMatcher
