/*
 * Answers small questions about one device by reading a property and folding a failed read into
 * the negative answer, so callers need no error path of their own.
 */
#include "Tavrix/Devices/DeviceFacts.hpp"

#include <numeric>

namespace tavrix {

namespace ca = coreaudio;

std::optional<std::uint32_t> deviceTransportType(AudioObjectID device) {
    return audioObjectUInt32(device, ca::selector::transportType, ca::scope::global);
}

bool deviceIsBluetooth(AudioObjectID device) {
    auto t = deviceTransportType(device);
    return t && isBluetoothTransport(*t);
}

bool deviceIsAlive(AudioObjectID device) {
    auto alive = audioObjectUInt32(device, ca::selector::deviceIsAlive, ca::scope::global);
    return alive && *alive != 0;
}

std::uint32_t channelTotal(AudioObjectID device, Scope scope) {
    // One count per buffer, so a device with two mono streams gives 1 + 1 = 2.
    const auto counts = streamConfigurationChannelCounts(device, scope);
    return std::accumulate(counts.begin(), counts.end(), std::uint32_t(0));
}

} // namespace tavrix
