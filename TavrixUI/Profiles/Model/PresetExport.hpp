#pragma once
// A preset written for use outside the application: EqualizerAPO parametric text and the
// preset JSON shared between users. Both clean the preset first, so what leaves is always
// what the import accepts, and the import reads each back. Pure: any thread.

#include "TavrixShared/Model/EQPreset.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace tavrix::AutoEQParser {

/// A header comment naming the preset, the preamp line and one "Filter N:" line per band (at
/// most 32), each ending in a line feed; numbers with a full stop and no grouping.
std::string exportEqualizerAPOText(const EQPreset& preset, std::string_view name);

/// A pretty-printed document with sorted keys holding one user preset with a fresh
/// "shared_XXXXXXXX" id; none when it cannot be encoded.
std::optional<std::string> exportJSON(const EQPreset& preset, std::string_view name);

} // namespace tavrix::AutoEQParser
