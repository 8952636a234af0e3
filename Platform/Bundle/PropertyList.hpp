#pragma once
// The information dictionary of a bundle (Contents/Info.plist), read from its XML form. Only
// the top-level dictionary's text, truth-value, integer and real entries are kept; entries of
// other types (arrays, nested dictionaries, data, dates) are skipped, so they read as absent.
// Entity declarations are refused and no external entity is ever loaded.

#include "Platform/Result.hpp"

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace tavrix {

using PropertyListValue = std::variant<std::string, bool, int64_t, double>;

struct PropertyList {
    std::map<std::string, PropertyListValue, std::less<>> entries;

    /// The entry when it is of that type; none when it is absent or of another type.
    const std::string* string(std::string_view key) const;
    std::optional<bool> boolean(std::string_view key) const;
    std::optional<int64_t> integer(std::string_view key) const;
};

enum class PropertyListError {
    unreadable, ///< no file, or it cannot be read
    tooLarge,   ///< above 1 MiB
    malformed,  ///< not well-formed XML, not a plist holding one dictionary, or a bad value
    entityDeclared,
};

inline constexpr size_t kMaxPropertyListBytes = 1 << 20;

Result<PropertyList, PropertyListError> parsePropertyList(std::string_view xml);
Result<PropertyList, PropertyListError> readPropertyList(const std::filesystem::path& file);

} // namespace tavrix
