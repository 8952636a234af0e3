#pragma once
// The clean-ups that turn any decoded preset library or mixer configuration into values the
// rest of the system uses without further checks: texts cut to clean lines, numbers clamped,
// unusable entries dropped. They never fail and look at no more than 512 presets and 512
// entries of each map, so a hostile document costs bounded work. Members of the
// InputSanitizer namespace; pure, any thread.

#include "TavrixShared/Model/InputSanitizer.hpp"
#include "TavrixShared/Model/MixerConfig.hpp"
#include "TavrixShared/Model/PresetLibrary.hpp"

#include <cstddef>
#include <string>
#include <string_view>

namespace tavrix::InputSanitizer {

/// Exactly `sanitizeLogLine(text, maxLength)`.
std::string sanitizeIdentifier(std::string_view text, size_t maxLength);

PresetLibrary sanitizePresetLibrary(const PresetLibrary& library);
MixerConfig sanitizeMixerConfig(const MixerConfig& config);

} // namespace tavrix::InputSanitizer
