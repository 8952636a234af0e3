#pragma once
// The preset library: the content of presets.json and of a backup's preset part.

#include "TavrixShared/Model/NamedPreset.hpp"
#include "TavrixShared/Model/ToneTrim.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tavrix {

struct PresetLibrary {
    std::string activePresetID;
    std::vector<NamedPreset> presets;
    std::optional<bool> autoDeviceProfiles;
    /// Output device UID to preset id.
    std::optional<std::map<std::string, std::string>> devicePresetMap;
    std::optional<EQPreset> slotBPreset;
    std::optional<bool> spectrumEnabled;
    std::optional<int64_t> builtInCatalogVersion;
    std::optional<QuickEQOffset> quickEQOffset;

    bool operator==(const PresetLibrary&) const = default;
};

template <> struct json::Codec<PresetLibrary> {
    static PresetLibrary decode(const Value& v, const Path& p);
    static Value encode(const PresetLibrary& l, const Path& p);
};

} // namespace tavrix
