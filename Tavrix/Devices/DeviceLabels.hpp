#pragma once
// Short texts that name devices and codes in labels, logs and microphone reports. Pure; any
// thread.

#include <cstdint>
#include <string>

namespace tavrix {

/// "Bluetooth", "USB", "Built-in", ...; "CoreAudio" for a code it does not know.
std::string transportLabel(std::uint32_t transportType);

/// The name with hardware addresses redacted and trimmed ("Audio Device" when nothing is left),
/// then " [transport]".
std::string safeDeviceLabel(const std::string& name, std::uint32_t transportType);

/// The four characters of a code, most significant byte first, when all are printable ASCII;
/// otherwise "0x%08X".
std::string fourCharCodeString(std::uint32_t code);

} // namespace tavrix
