#pragma once
// Properties that must hold for any input, shared by the libFuzzer targets and the corpus
// tests. Each returns none when the input passed, else what went wrong.

#include <optional>
#include <string>
#include <string_view>

namespace tavrix::fuzz {

/// Any bytes as a backup: decoding never crashes, and an accepted backup encodes and reads back.
std::optional<std::string> checkBackupDecoder(std::string_view data);

/// Any bytes as text (the first byte picks the length): every text cleaner gives a bounded,
/// clean, well-formed result, and cleaning a clean line again changes nothing.
std::optional<std::string> checkTextCleaners(std::string_view data);

/// Any bytes as an equalizer file: parsing never crashes, an import stays inside the preset
/// limits with a clean name, and its text export imports again to the same bands.
std::optional<std::string> checkPresetParser(std::string_view data);

} // namespace tavrix::fuzz
