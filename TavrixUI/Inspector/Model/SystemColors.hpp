#pragma once
// The platform's fixed system colours the editor and the inspector draw with, the same in
// every appearance. Any thread (plain values).

#include "TavrixUI/Common/Model/ThemePalette.hpp"

namespace tavrix::SystemColors {
inline constexpr PaletteColor red{1.0, 0.231, 0.188, 1};
inline constexpr PaletteColor gray{0.557, 0.557, 0.576, 1};
inline constexpr PaletteColor yellow{1.0, 0.8, 0.0, 1};
inline constexpr PaletteColor green{0.204, 0.78, 0.349, 1};
/// The control accent (the hover tint of the tracks).
inline constexpr PaletteColor controlAccent{0.0, 0.478, 1.0, 1};
} // namespace tavrix::SystemColors
