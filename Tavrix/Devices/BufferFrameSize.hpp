#pragma once
// The I/O buffer size a device accepts. Any thread except an I/O thread.

#include "Tavrix/Devices/AudioObjectProperties.hpp"

#include <cstdint>

namespace tavrix {

/// The request clamped into the device's frame-size range, never below 16 frames; unchanged
/// when the range cannot be read or makes no sense.
std::uint32_t clampBufferFrameSize(AudioObjectID device, std::uint32_t requested);

} // namespace tavrix
