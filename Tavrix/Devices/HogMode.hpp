#pragma once
// Who holds a device in exclusive (hog) mode. Any thread except an I/O thread.

#include "Tavrix/Devices/AudioObjectProperties.hpp"

#include <cstdint>

namespace tavrix {

/// The owner's process id: the global scope's value, else the output scope's; -1 when nobody
/// holds it or neither can be read (and for object 0).
std::int32_t hogModeOwnerPID(AudioObjectID device);

} // namespace tavrix
