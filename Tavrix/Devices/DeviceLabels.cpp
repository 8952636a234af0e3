/*
 * Builds the texts that stand for devices and codes in logs and reports, redacting hardware
 * addresses from a name before it is shown.
 */
#include "Tavrix/Devices/DeviceLabels.hpp"

#include "TavrixShared/Services/PrivacyRedactor.hpp"
#include "TavrixShared/Support/Unicode.hpp"

#include "Platform/CoreAudio/AudioTypes.hpp"

namespace tavrix {

std::string safeDeviceLabel(const std::string& name, std::uint32_t transportType) {
    // Redaction comes before trimming, so blanks left around a removed address go too. A name of
    // blanks only ends up empty and takes the fallback, giving for example "Audio Device [USB]".
    std::string safe = trimmingWhitespaceAndNewlines(PrivacyRedactor::redactMACAddresses(name));
    if (safe.empty()) safe = "Audio Device";
    return safe + " [" + transportLabel(transportType) + "]";
}

std::string transportLabel(std::uint32_t transportType) {
    namespace t = coreaudio::transport;
    switch (transportType) {
    case t::airPlay: return "AirPlay";
    // Classic and low-energy Bluetooth share one label, as do the two Continuity transports below.
    case t::bluetooth:
    case t::bluetoothLE: return "Bluetooth";
    case t::builtIn: return "Built-in";
    case t::continuityWired:
    case t::continuityWireless: return "Continuity";
    case t::displayPort: return "DisplayPort";
    case t::aggregate: return "Aggregate";
    case t::hdmi: return "HDMI";
    case t::thunderbolt: return "Thunderbolt";
    case t::usb: return "USB";
    case t::virtualDevice: return "Virtual";
    default: return "CoreAudio";
    }
}

std::string fourCharCodeString(std::uint32_t code) { return coreaudio::fourCharCodeText(code); }

} // namespace tavrix
