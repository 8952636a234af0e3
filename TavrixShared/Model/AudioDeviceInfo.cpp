#include "TavrixShared/Model/AudioDeviceInfo.hpp"

#include "TavrixShared/Support/Json.hpp"

namespace tavrix {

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

AudioDeviceInfo json::Codec<AudioDeviceInfo>::decode(const Value& v, const Path& p) {
    ObjectReader r(v, p);
    AudioDeviceInfo d;
    d.id = r.required<uint32_t>("id");
    d.uid = r.required<std::string>("uid");
    d.name = r.required<std::string>("name");
    d.sampleRate = r.required<double>("sampleRate");
    d.isBluetooth = r.required<bool>("isBluetooth");
    d.isBuiltIn = r.required<bool>("isBuiltIn");
    d.transportType = r.required<uint32_t>("transportType");
    d.isHeadphones = r.required<bool>("isHeadphones");
    return d;
}

json::Value json::Codec<AudioDeviceInfo>::encode(const AudioDeviceInfo& d, const Path& p) {
    ObjectWriter w(p);
    w.set("id", d.id).set("uid", d.uid).set("name", d.name).set("sampleRate", d.sampleRate);
    w.set("isBluetooth", d.isBluetooth).set("isBuiltIn", d.isBuiltIn).set("transportType", d.transportType);
    w.set("isHeadphones", d.isHeadphones);
    return w.take();
}

} // namespace tavrix
