#include "TavrixShared/Model/NamedPreset.hpp"

#include "TavrixShared/Localization/L10n.hpp"
#include "TavrixShared/Support/Json.hpp"

#include <utility>

namespace tavrix {

std::string NamedPreset::displayName(AppLanguage lang) const {
    if (!isBuiltIn) return name;
    return L10n::localizedPresetName(id, name, lang);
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
