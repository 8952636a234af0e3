/*
 * Builds the device lists from live CoreAudio properties. Enumeration walks the system's device
 * IDs, drops dead, channel-less and unlisted aggregate devices, describes the rest and then drops
 * the engine's own aggregates, which are recognised by UID and name. The microphone choice works
 * on such a list, taking the first match of successively looser tests.
 */
#include "Tavrix/Devices/AudioDeviceEnumeration.hpp"

#include "Platform/CoreAudio/Dictionary.hpp"
#include "Tavrix/Devices/DeviceFacts.hpp"
#include "Tavrix/Devices/HeadphoneDetection.hpp"
#include "Tavrix/Devices/NominalSampleRate.hpp"
#include "TavrixShared/Services/AppIdentity.hpp"

#include <cmath>

namespace tavrix {

namespace ca = coreaudio;

namespace {

/// A user's aggregate is listed (as an output) only when it is a multi-output device.
bool isListedAggregate(AudioObjectID device, Scope scope) {
    if (scope != ca::scope::output) return false;
    auto composition = audioObjectDictionary(device, ca::selector::aggregateComposition, ca::scope::global);
    // An unreadable composition or a missing "stacked" entry counts as not multi-output, so the
    // aggregate stays hidden.
    if (!composition) return false;
    auto stacked = ca::numberValue(*composition, "stacked");
    return stacked && std::trunc(*stacked) != 0;
}

} // namespace

std::optional<AudioDeviceInfo> makeAudioDeviceInfo(AudioObjectID device) {
    auto uid = audioObjectString(device, ca::selector::deviceUID, ca::scope::global);
    // UID and name are the two required reads; the other properties fall back to defaults or are
    // passed on as absent.
    if (!uid) return std::nullopt;
    auto name = audioObjectString(device, ca::selector::name, ca::scope::global);
    if (!name) return std::nullopt;
    AudioDeviceInfo info;
    info.id = device;
    info.uid = *uid;
    info.name = *name;
    info.sampleRate = nominalSampleRate(device).value_or(48000.0);
    info.transportType = deviceTransportType(device).value_or(0);
    info.isBluetooth = isBluetoothTransport(info.transportType);
    info.isBuiltIn = info.transportType == ca::transport::builtIn;
    // Needs isBluetooth set above. The data source goes in as an optional, since a device may not
    // report one.
    info.isHeadphones = isHeadphoneDevice(info.name, info.uid, info.isBluetooth,
                                          audioObjectUInt32(device, ca::selector::dataSource, ca::scope::output));
    return info;
}

std::vector<AudioDeviceInfo> enumerateAudioDevices(Scope scope) {
    std::vector<AudioDeviceInfo> out;
    for (AudioObjectID device : audioObjectIDArray(ca::systemObject, ca::selector::devices, ca::scope::global)) {
        if (!deviceIsAlive(device) || channelTotal(device, scope) == 0) continue;
        // An unreadable transport is an empty optional and compares unequal to aggregate, so such
        // a device is kept.
        if (deviceTransportType(device) == ca::transport::aggregate && !isListedAggregate(device, scope)) continue;
        auto info = makeAudioDeviceInfo(device);
        // This test has to follow the description, because it needs the UID and name.
        if (!info || AppIdentity::isInternalAggregate(info->uid, info->name)) continue;
        out.push_back(std::move(*info));
    }
    return out;
}

std::optional<AudioDeviceInfo> builtInMicrophoneDevice(const std::optional<std::vector<AudioDeviceInfo>>& devices) {
    // A list that is given but empty is used as it is: nothing is enumerated and the result is
    // none.
    const std::vector<AudioDeviceInfo> list = devices ? *devices : enumerateAudioDevices(ca::scope::input);
    auto first = [&](auto&& pred) -> std::optional<AudioDeviceInfo> {
        for (const auto& d : list)
            if (pred(d)) return d;
        return std::nullopt;
    };
    if (auto d = first([](const AudioDeviceInfo& d) { return d.uid == "BuiltInMicrophoneDevice"; })) return d;
    if (auto d = first([](const AudioDeviceInfo& d) { return d.isBuiltIn; })) return d;
    // Next comes any wired-like input, passing over virtual and aggregate devices, which may not
    // be a physical microphone.
    if (auto d = first([](const AudioDeviceInfo& d) {
            return !d.isBluetooth && d.transportType != ca::transport::virtualDevice &&
                   d.transportType != ca::transport::aggregate;
        }))
        return d;
    // The last resort admits virtual and aggregate inputs too; if only Bluetooth inputs remain,
    // the result is none.
    return first([](const AudioDeviceInfo& d) { return !d.isBluetooth; });
}

} // namespace tavrix
