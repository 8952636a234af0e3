#include "TavrixShared/Model/PresetLibrary.hpp"

#include "TavrixShared/Support/Json.hpp"

namespace tavrix {

PresetLibrary json::Codec<PresetLibrary>::decode(const Value& v, const Path& p) {
    ObjectReader r(v, p);
    PresetLibrary l;
    l.activePresetID = r.required<std::string>("activePresetID");
    l.presets = r.required<std::vector<NamedPreset>>("presets");
    l.autoDeviceProfiles = r.optional<bool>("autoDeviceProfiles");
    l.devicePresetMap = r.optional<std::map<std::string, std::string>>("devicePresetMap");
    l.slotBPreset = r.optional<EQPreset>("slotBPreset");
    l.spectrumEnabled = r.optional<bool>("spectrumEnabled");
    l.builtInCatalogVersion = r.optional<int64_t>("builtInCatalogVersion");
    l.quickEQOffset = r.optional<QuickEQOffset>("quickEQOffset");
    return l;
}

json::Value json::Codec<PresetLibrary>::encode(const PresetLibrary& l, const Path& p) {
    ObjectWriter w(p);
    w.set("activePresetID", l.activePresetID).set("presets", l.presets);
    w.set("autoDeviceProfiles", l.autoDeviceProfiles).set("devicePresetMap", l.devicePresetMap);
    w.set("slotBPreset", l.slotBPreset).set("spectrumEnabled", l.spectrumEnabled);
    w.set("builtInCatalogVersion", l.builtInCatalogVersion).set("quickEQOffset", l.quickEQOffset);
    return w.take();
}

} // namespace tavrix
