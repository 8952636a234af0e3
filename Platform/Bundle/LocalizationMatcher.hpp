#pragma once
// Which of a bundle's localizations to use for a list of preferred languages.

#include <span>
#include <string>
#include <vector>

namespace tavrix {

/// The entries of `available` that the preferences select, best first, each once. A preference
/// selects the available code equal to it (letter case and "_" against "-" ignored), else the
/// one equal to it with trailing subtags removed one at a time ("de-AT" -> "de",
/// "zh-Hans-HK" -> "zh-Hans"). Empty when no preference selects anything.
std::vector<std::string> preferredLocalizations(std::span<const std::string> available,
                                                std::span<const std::string> preferences);

} // namespace tavrix
