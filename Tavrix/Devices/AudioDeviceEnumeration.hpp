#pragma once
// The output and input devices as the program lists them: alive, with channels in the scope,
// described by UID and name, without the engine's own aggregate devices and, among the user's
// aggregates, only the multi-output ones (as outputs). Any thread except an I/O thread.

#include "Tavrix/Devices/AudioObjectProperties.hpp"
#include "TavrixShared/Model/AudioDeviceInfo.hpp"

#include <optional>
#include <vector>

namespace tavrix {

/// In the order of the system's device list. `scope` is the output or the input scope.
std::vector<AudioDeviceInfo> enumerateAudioDevices(Scope scope);

/// None when the UID or the name cannot be read. An unreadable rate counts as 48 kHz, an
/// unreadable transport as 0.
std::optional<AudioDeviceInfo> makeAudioDeviceInfo(AudioObjectID device);

/// The input to prefer as the computer's own microphone; enumerates the inputs when given none.
std::optional<AudioDeviceInfo> builtInMicrophoneDevice(const std::optional<std::vector<AudioDeviceInfo>>& devices);

} // namespace tavrix
