#pragma once
// A device's nominal sample rate. An aggregate that cannot tell its own rate answers with the
// first active sub-device that can. Any thread except an I/O thread.

#include "Tavrix/Devices/AudioObjectProperties.hpp"

#include <optional>

namespace tavrix {

/// None for object 0 and when neither the device nor a sub-device has a positive finite rate.
std::optional<double> nominalSampleRate(AudioObjectID device);

/// Writes the rate unless it is not positive and finite, the current rate is known and within
/// 1 Hz of it, or the rate is not settable. The status is not looked at.
void setNominalSampleRate(AudioObjectID device, double rate);

} // namespace tavrix
