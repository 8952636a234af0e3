/*
 * Decides whether a Bluetooth device is in a call, first by its own low sample rate, then by
 * searching the device list for a live, running Bluetooth input that is the same device or shares
 * its UID key or name. The search matters because one headset can appear as separate input and
 * output devices.
 */
#include "Tavrix/Devices/BluetoothCallMode.hpp"

#include "Tavrix/Devices/DeviceFacts.hpp"
#include "TavrixShared/Support/Unicode.hpp"

#include <cmath>

namespace tavrix {

namespace ca = coreaudio;

namespace {

constexpr double highestCallRate = 32000;

bool endsWith(std::string_view s, std::string_view suffix) {
    return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

std::string lowerString(AudioObjectID device, Selector selector) {
    return unicodeLowercased(audioObjectString(device, selector, ca::scope::global).value_or(""));
}

bool isRunningSomewhere(AudioObjectID device) {
    auto running = audioObjectUInt32(device, ca::selector::deviceIsRunningSomewhere, ca::scope::global);
    return running && *running != 0;
}

} // namespace

// Lowercasing comes first so the suffix matches in any case: "AB-12:Output" and "ab-12:input" both
// give "ab-12". At most one suffix is removed.
std::string bluetoothBaseKey(std::string_view uid) {
    std::string key = unicodeLowercased(uid);
    if (endsWith(key, ":output"))
        key.resize(key.size() - 7);
    else if (endsWith(key, ":input"))
        key.resize(key.size() - 6);
    return key;
}

bool detectBluetoothCallMode(AudioObjectID device, double sampleRate) {
    if (!deviceIsBluetooth(device)) return false;
    // 16000 settles the answer at once, and so does exactly 32000; 48000, 0 or a non-finite rate
    // leads to the search.
    if (std::isfinite(sampleRate) && sampleRate > 0 && sampleRate <= highestCallRate) return true;

    const std::string key = bluetoothBaseKey(lowerString(device, ca::selector::deviceUID));
    const std::string name = lowerString(device, ca::selector::name);
    for (AudioObjectID candidate : audioObjectIDArray(ca::systemObject, ca::selector::devices, ca::scope::global)) {
        if (!deviceIsAlive(candidate) || !deviceIsBluetooth(candidate)) continue;
        if (channelTotal(candidate, ca::scope::input) == 0 || !isRunningSomewhere(candidate)) continue;
        if (candidate == device) return true;
        // The empty checks keep two devices with unreadable UIDs or names from matching each
        // other.
        if (!key.empty() && key == bluetoothBaseKey(lowerString(candidate, ca::selector::deviceUID))) return true;
        if (!name.empty() && name == lowerString(candidate, ca::selector::name)) return true;
    }
    return false;
}

} // namespace tavrix
