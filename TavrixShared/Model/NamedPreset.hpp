#pragma once
// A preset as an entry of the preset library, with the built-in catalogue's lookups.

#include "TavrixShared/Model/EQPreset.hpp"
#include "TavrixShared/Localization/AppLanguage.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrix {

struct NamedPreset {
    /// The version of the built-in catalogue, written into the library by the core.
    static constexpr int64_t currentCatalogVersion = 5;

    std::string id;
    std::string name;
    bool isBuiltIn = false;
    EQPreset preset;

    /// A built-in preset shows its localized name (its stored name, then its id, when the id
    /// is not a current built-in); any other preset shows its stored name unchanged.
    std::string displayName(AppLanguage lang) const;

    // The catalogue (TavrixShared/Presets/BuiltInPresets.cpp).
    /// The eleven built-in entries in catalogue order; a new list on every call.
    static std::vector<NamedPreset> builtInFactoryPresets();
    /// The replacement of a retired built-in id; any other id unchanged.
    static std::string migratedFactoryPresetID(std::string_view id);
    /// The factory values of a built-in preset, also under a retired id; none for other ids.
    static std::optional<EQPreset> factoryReferencePreset(std::string_view id);

    bool operator==(const NamedPreset&) const = default;
};

template <> struct json::Codec<NamedPreset> {
    static NamedPreset decode(const Value& v, const Path& p);
    static Value encode(const NamedPreset& n, const Path& p);
};

} // namespace tavrix
