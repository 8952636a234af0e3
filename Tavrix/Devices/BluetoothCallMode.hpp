#pragma once
// Whether a Bluetooth output is in a call (hands-free profile): it runs at a low rate, or the
// headset's microphone side is running. Any thread except an I/O thread.

#include "Tavrix/Devices/AudioObjectProperties.hpp"

#include <string>
#include <string_view>

namespace tavrix {

/// The lower-cased UID without a trailing ":output" or else ":input", which a headset's output
/// and microphone sides share.
std::string bluetoothBaseKey(std::string_view uid);

/// `sampleRate` is the output's current rate; a positive rate of at most 32 kHz is a call.
bool detectBluetoothCallMode(AudioObjectID device, double sampleRate);

} // namespace tavrix
