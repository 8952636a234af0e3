#pragma once
// An output or input device as the core reports it to the UI.

#include "TavrixShared/Support/JsonDeclarations.hpp"

#include <cstdint>
#include <string>
#include <string_view>

namespace tavrix {

/// A four-character transport code packed big-endian ('usb ' = 1970496032).
constexpr uint32_t fourCharCode(const char (&c)[5]) {
    return static_cast<uint32_t>(static_cast<unsigned char>(c[0])) << 24 |
           static_cast<uint32_t>(static_cast<unsigned char>(c[1])) << 16 |
           static_cast<uint32_t>(static_cast<unsigned char>(c[2])) << 8 | static_cast<unsigned char>(c[3]);
}

namespace TransportType {
inline constexpr uint32_t displayPort = fourCharCode("dprt");
inline constexpr uint32_t hdmi = fourCharCode("hdmi");
inline constexpr uint32_t usb = fourCharCode("usb ");
inline constexpr uint32_t thunderbolt = fourCharCode("thun");
inline constexpr uint32_t airPlay = fourCharCode("airp");
inline constexpr uint32_t virtualDevice = fourCharCode("virt");
inline constexpr uint32_t aggregate = fourCharCode("grup");
} // namespace TransportType

struct AudioDeviceInfo {
    /// The audio object id of the device.
    uint32_t id = 0;
    /// Persistent unique id; routes name their device by it.
    std::string uid;
    std::string name;
    double sampleRate = 0;
    bool isBluetooth = false;
    bool isBuiltIn = false;
    uint32_t transportType = 0;
    bool isHeadphones = false;

    bool isDisplayAudio() const {
        return transportType == TransportType::displayPort || transportType == TransportType::hdmi;
    }
    bool isUSB() const { return transportType == TransportType::usb || transportType == TransportType::thunderbolt; }
    bool isAirPlay() const { return transportType == TransportType::airPlay; }
    bool isVirtual() const { return transportType == TransportType::virtualDevice; }
    bool isMultiOutput() const { return transportType == TransportType::aggregate; }
    /// The symbol that pictures the device.
    std::string_view symbolName() const;

    bool operator==(const AudioDeviceInfo&) const = default;
};

template <> struct json::Codec<AudioDeviceInfo> {
    static AudioDeviceInfo decode(const Value& v, const Path& p);
    static Value encode(const AudioDeviceInfo& d, const Path& p);
};

} // namespace tavrix
