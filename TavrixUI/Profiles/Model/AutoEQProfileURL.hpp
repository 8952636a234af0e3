#pragma once
// Where a catalogue entry's parametric correction lives: the file "<folder> ParametricEQ.txt"
// in the entry's folder below the results base URL, every path piece percent-encoded. Pure:
// any thread.

#include "TavrixUI/Profiles/Model/AutoEQCatalogEntry.hpp"
#include "TavrixUI/Profiles/Model/AutoEQURLAllowList.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace tavrix::AutoEQProfileURL {

/// Kept as they are in a path piece; every other byte becomes "%XX" (upper-case digits).
inline constexpr std::string_view pathComponentAllowedCharacters =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~()!'*+,;=:@";

inline constexpr std::string_view profileFileSuffix = " ParametricEQ.txt";

/// None when the text is not valid UTF-8.
std::optional<std::string> percentEncodePathComponent(std::string_view component);

/// The profile's URL, or none when the entry's path breaks the folder rules or the URL is
/// not one the allow-list lets through (a folder name holding "..", for one).
std::optional<std::string> profileURL(const AutoEQCatalogEntry& entry, const AutoEQURLAllowList& allowList);

} // namespace tavrix::AutoEQProfileURL
