#pragma once
// A bundle made from one language folder (en.lproj): its string tables, read once when the
// bundle is loaded and never changed afterwards, so it may be shared between threads.

#include "Platform/Bundle/StringTable.hpp"

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace tavrix {

class LanguageBundle {
public:
    /// Reads every "<table>.strings" of the folder. Null when the path is not a readable
    /// folder. A table that does not parse is left out: its keys read as missing.
    static std::shared_ptr<const LanguageBundle> load(const std::filesystem::path& folder);

    const std::filesystem::path& path() const { return path_; }

    /// The text of `key` in `table`, or `defaultValue` when the table or the key is missing.
    std::string localizedString(std::string_view key, std::string_view defaultValue,
                                std::string_view table) const;

private:
    std::filesystem::path path_;
    std::map<std::string, StringTable, std::less<>> tables_;
};

} // namespace tavrix
