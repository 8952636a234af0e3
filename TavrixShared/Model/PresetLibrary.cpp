/*
 * Converts the preset library to and from JSON. One generic field list drives both directions, so
 * decoding and encoding cannot disagree about a key. A member missing from that list would be
 * neither read nor written.
 */
#include "TavrixShared/Model/PresetLibrary.hpp"

#include "TavrixShared/Support/JsonFields.hpp"

namespace tavrix {

namespace {
constexpr auto libraryFields = [](auto& l, auto&& f) {
    f("activePresetID", l.activePresetID);
    f("presets", l.presets);
    f("autoDeviceProfiles", l.autoDeviceProfiles);
    f("devicePresetMap", l.devicePresetMap);
    f("slotBPreset", l.slotBPreset);
    f("spectrumEnabled", l.spectrumEnabled);
    f("builtInCatalogVersion", l.builtInCatalogVersion);
    f("quickEQOffset", l.quickEQOffset);
};
} // namespace

PresetLibrary json::Codec<PresetLibrary>::decode(const Value& v, const Path& p) {
    return decodeFields<PresetLibrary>(v, p, libraryFields);
}

json::Value json::Codec<PresetLibrary>::encode(const PresetLibrary& l, const Path& p) {
    return encodeFields(l, p, libraryFields);
}

} // namespace tavrix
