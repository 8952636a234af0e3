#pragma once
// One piece of text (an opened or dropped file, the clipboard, a downloaded profile) as one
// proposed preset: preset JSON, EqualizerAPO parametric text or a GraphicEQ point list. Pure:
// no state, no files, any thread; the localized lookups are thread-safe.

#include "TavrixShared/Model/EQPreset.hpp"
#include "TavrixShared/Localization/AppLanguage.hpp"
#include "Platform/Result.hpp"
#include "TavrixUI/Store/PresetFileParser.hpp"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tavrix::AutoEQParser {

/// Text over 2 MiB, 10,000 lines or (text only) 4,096 Unicode scalars in a line, blank text,
/// JSON that is no preset or holds more than 32 bands, and text that yields no band fail; text
/// with more than 32 filters keeps the first 32 and counts the rest. `suggestedName` is a name
/// the caller knows (the file's, a downloaded model's); without one the file's header names it.
Result<AutoEQImportResult, AutoEQImportError>
parse(std::string_view text, const std::optional<std::string>& suggestedName, AppLanguage language);

/// The name to propose: none gives the fallback; otherwise without ".txt", ".json",
/// "ParametricEQ" and "GraphicEQ" (any letter case) and surrounding blanks, "_" and "-", as one
/// clean line of at most 80 characters, the fallback when nothing is left.
std::string cleanSuggestedName(const std::optional<std::string>& raw, std::string_view fallback);

/// The first 32 bands each cleaned with a fresh id, the whole preset within the preamp, gain
/// and Q limits, the preamp rounded, balance, limiter and crossfeed written out.
EQPreset sanitizeImportedPreset(const EQPreset& preset);

/// The parser the store's imports and exports run through.
std::shared_ptr<const PresetFileParser> makePresetFileParser();

} // namespace tavrix::AutoEQParser
