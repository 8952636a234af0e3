#include "TavrixShared/Model/NamedPreset.hpp"

#include "TavrixShared/Services/L10n.hpp"

#include <utility>

namespace tavrix {

namespace {
// The names of the current built-in presets; retired ids are mapped by the catalogue, not here.
std::optional<L10nKey> builtInPresetNameKey(std::string_view id) {
    static constexpr std::pair<std::string_view, L10nKey> keys[] = {
        {"builtin_flat", L10nKey::presetBuiltinFlat},
        {"builtin_speakers", L10nKey::presetBuiltinSpeakers},
        {"builtin_macbook_bass_magic", L10nKey::presetBuiltinMacBookBassMagic},
        {"builtin_dynamic_vocal", L10nKey::presetBuiltinDynamicVocal},
        {"builtin_studio_warmth", L10nKey::presetBuiltinStudioWarmth},
        {"builtin_acoustic", L10nKey::presetBuiltinAcoustic},
        {"builtin_deep_bass", L10nKey::presetBuiltinDeepBass},
        {"builtin_voice", L10nKey::presetBuiltinVoice},
        {"builtin_night", L10nKey::presetBuiltinNight},
        {"builtin_cinema", L10nKey::presetBuiltinCinema},
        {"builtin_electronic", L10nKey::presetBuiltinElectronic},
    };
    for (const auto& [presetID, key] : keys)
        if (presetID == id) return key;
    return std::nullopt;
}
} // namespace

std::string NamedPreset::displayName(AppLanguage lang) const {
    if (!isBuiltIn) return name;
    if (auto key = builtInPresetNameKey(id)) return L10n::tr(*key, lang);
    return name.empty() ? id : name;
}

NamedPreset json::Codec<NamedPreset>::decode(const Value& v, const Path& p) {
    ObjectReader r(v, p);
    return NamedPreset{r.required<std::string>("id"), r.required<std::string>("name"), r.required<bool>("isBuiltIn"),
                       r.required<EQPreset>("preset")};
}

json::Value json::Codec<NamedPreset>::encode(const NamedPreset& n, const Path& p) {
    ObjectWriter w(p);
    w.set("id", n.id).set("name", n.name).set("isBuiltIn", n.isBuiltIn).set("preset", n.preset);
    return w.take();
}

} // namespace tavrix
