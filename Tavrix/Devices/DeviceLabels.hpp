#pragma once
// Short texts that name devices and codes in labels, logs and microphone reports. Pure; any
// thread.

#include <cstdint>
#include <string>
#include <string_view>

namespace tavrix {

/// "Bluetooth", "USB", "Built-in", ...; "CoreAudio" for a code it does not know.
std::string transportLabel(std::uint32_t transportType);

/// The name without hardware addresses and surrounding blanks ("Audio Device" when nothing is
/// left), then the transport label in square brackets.
std::string safeDeviceLabel(std::string_view name, std::uint32_t transportType);

/// The four characters of a code, most significant byte first, when all are printable ASCII;
/// otherwise "0x%08X".
std::string fourCharCodeString(std::uint32_t code);

} // namespace tavrix
