/*
 * Chooses the name to show for a library preset and maps the entry to and from JSON with one
 * shared field list.
 */
#include "TavrixShared/Model/NamedPreset.hpp"

#include "TavrixShared/Localization/L10n.hpp"
#include "TavrixShared/Support/JsonFields.hpp"

#include <utility>

namespace tavrix {

std::string NamedPreset::displayName(AppLanguage lang) const {
    if (!isBuiltIn) return name;
    return L10n::localizedPresetName(id, name, lang);
}

namespace {
// These strings are the stored keys, so renaming one breaks the reading of existing libraries.
constexpr auto namedFields = [](auto& n, auto&& f) {
    f("id", n.id);
    f("name", n.name);
    f("isBuiltIn", n.isBuiltIn);
    f("preset", n.preset);
};
} // namespace

NamedPreset json::Codec<NamedPreset>::decode(const Value& v, const Path& p) {
    return decodeFields<NamedPreset>(v, p, namedFields);
}

json::Value json::Codec<NamedPreset>::encode(const NamedPreset& n, const Path& p) {
    return encodeFields(n, p, namedFields);
}

} // namespace tavrix
