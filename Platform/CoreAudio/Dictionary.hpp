#pragma once
// Dictionaries of the hardware layer (aggregate descriptions and compositions). Keys keep their
// insertion order; numbers and booleans stay distinct, but both count as numbers to `numberValue`,
// as the hardware layer's readers expect.

#include "Platform/CoreAudio/DictionaryDeclarations.hpp"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace tavrix::coreaudio {

/// The value under `key` as a number (true = 1, false = 0); none when missing or not a number.
std::optional<double> numberValue(const Dictionary& d, const std::string& key);
/// The value under `key` when it is a string.
std::optional<std::string> stringValue(const Dictionary& d, const std::string& key);

} // namespace tavrix::coreaudio
