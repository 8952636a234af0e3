/*
 * Reads the string tables of one folder into a map keyed by file name without its extension, then
 * answers lookups from memory. load() fills the object and hands it out as pointer to const.
 */
#include "Platform/Bundle/LanguageBundle.hpp"

namespace tavrix {

namespace fs = std::filesystem;

std::shared_ptr<const LanguageBundle> LanguageBundle::load(const fs::path& folder) {
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    // An unopenable folder gives null, while a folder without tables gives a bundle that answers
    // each lookup with the default.
    if (ec) return nullptr;
    auto bundle = std::make_shared<LanguageBundle>();
    bundle->path_ = folder;
    for (fs::directory_iterator end; it != end; it.increment(ec)) {
        if (ec) return nullptr;
        const fs::path& p = it->path();
        if (p.extension() != ".strings" || !fs::is_regular_file(p, ec)) continue;
        if (auto table = StringTable::load(p))
            bundle->tables_.emplace(p.stem().string(), std::move(table).value());
    }
    return bundle;
}

std::string LanguageBundle::localizedString(std::string_view key, std::string_view defaultValue,
                                            std::string_view table) const {
    auto t = tables_.find(table);
    if (t == tables_.end()) return std::string(defaultValue);
    const std::string* text = t->second.find(key);
    return text ? *text : std::string(defaultValue);
}

} // namespace tavrix
