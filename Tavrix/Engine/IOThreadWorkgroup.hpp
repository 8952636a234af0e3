#pragma once
// Whether a device offers an I/O thread workgroup its real-time thread can join; reported in
// the engine's diagnostics. Any thread except an I/O thread.

#include "Platform/CoreAudio/AudioTypes.hpp"

namespace tavrix {

/// False for device 0, a device without the property, or a read that fails or yields none.
bool deviceHasIOThreadWorkgroup(coreaudio::AudioObjectID device);

} // namespace tavrix
