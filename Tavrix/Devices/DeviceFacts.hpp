#pragma once
// Small facts about one device, each a read or two, shared by the device queries. A fact that
// cannot be read is the negative answer (not alive, not Bluetooth, no channels). Any thread
// except an I/O thread.

#include "Tavrix/Devices/AudioObjectProperties.hpp"

#include <cstdint>
#include <optional>

namespace tavrix {

/// 'blue' or 'blea'.
constexpr bool isBluetoothTransport(std::uint32_t transportType) {
    return transportType == coreaudio::transport::bluetooth || transportType == coreaudio::transport::bluetoothLE;
}

std::optional<std::uint32_t> deviceTransportType(AudioObjectID device);
/// The transport reads and is Bluetooth.
bool deviceIsBluetooth(AudioObjectID device);
/// 'livn' reads non-zero.
bool deviceIsAlive(AudioObjectID device);
/// Sum of the scope's buffer channel counts; 0 when none read.
std::uint32_t channelTotal(AudioObjectID device, Scope scope);

} // namespace tavrix
