/*
 * Picks the symbol that pictures an audio device and maps the device record to and from JSON
 * through one field list.
 */
#include "TavrixShared/Model/AudioDeviceInfo.hpp"

#include "TavrixShared/Support/JsonFields.hpp"

namespace tavrix {

// The first match wins, so order matters: an aggregate stays a multi-output symbol even when
// flagged as headphones, and built-in headphones show as headphones, not as a speaker. Devices
// matching no test get the generic speaker.
std::string_view AudioDeviceInfo::symbolName() const {
    if (isMultiOutput()) return "hifispeaker.2.fill";
    if (isHeadphones) return "headphones";
    if (isBuiltIn) return "hifispeaker.fill";
    if (isVirtual()) return "waveform.circle";
    if (isDisplayAudio()) return "display";
    if (isUSB()) return "cable.connector";
    if (isAirPlay()) return "airplayaudio";
    return "speaker.wave.2.fill";
}

namespace {
constexpr auto deviceFields = [](auto& d, auto&& f) {
    f("id", d.id);
    f("uid", d.uid);
    f("name", d.name);
    f("sampleRate", d.sampleRate);
    f("isBluetooth", d.isBluetooth);
    f("isBuiltIn", d.isBuiltIn);
    f("transportType", d.transportType);
    f("isHeadphones", d.isHeadphones);
};
} // namespace

AudioDeviceInfo json::Codec<AudioDeviceInfo>::decode(const Value& v, const Path& p) {
    return decodeFields<AudioDeviceInfo>(v, p, deviceFields);
}

json::Value json::Codec<AudioDeviceInfo>::encode(const AudioDeviceInfo& d, const Path& p) {
    return encodeFields(d, p, deviceFields);
}

} // namespace tavrix
