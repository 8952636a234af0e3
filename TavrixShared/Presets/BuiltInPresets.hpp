#pragma once
// The built-in preset catalogue. The curves and lookups are static members of `EQPreset` and
// `NamedPreset` (declared with those records); this header names the catalogue's fixed ids.

#include "TavrixShared/Model/NamedPreset.hpp"

#include <string_view>

namespace tavrix::BuiltInPresets {

inline constexpr std::string_view flatID = "builtin_flat";
inline constexpr std::string_view speakersID = "builtin_speakers";
inline constexpr std::string_view macBookBassMagicID = "builtin_macbook_bass_magic";
inline constexpr std::string_view dynamicVocalID = "builtin_dynamic_vocal";
inline constexpr std::string_view studioWarmthID = "builtin_studio_warmth";
inline constexpr std::string_view acousticID = "builtin_acoustic";
inline constexpr std::string_view deepBassID = "builtin_deep_bass";
inline constexpr std::string_view voiceID = "builtin_voice";
inline constexpr std::string_view nightID = "builtin_night";
inline constexpr std::string_view cinemaID = "builtin_cinema";
inline constexpr std::string_view electronicID = "builtin_electronic";

} // namespace tavrix::BuiltInPresets
