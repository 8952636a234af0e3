#pragma once
// The platform's named standard colours that the windows draw beside their palette
// roles, the same in every appearance. Any thread (plain values).

#include "TavrixUI/Common/Model/ThemePalette.hpp"

namespace tavrix::StandardColors {

inline constexpr PaletteColor red{1.0, 0.231, 0.188, 1};
inline constexpr PaletteColor orange{1.0, 0.584, 0.0, 1};
inline constexpr PaletteColor yellow{1.0, 0.8, 0.0, 1};
inline constexpr PaletteColor green{0.204, 0.780, 0.349, 1};
inline constexpr PaletteColor cyan{0.196, 0.678, 0.902, 1};
inline constexpr PaletteColor purple{0.686, 0.322, 0.871, 1};
inline constexpr PaletteColor grey{0.557, 0.557, 0.576, 1};
/// The default control accent.
inline constexpr PaletteColor accent{0.0, 0.478, 1.0, 1};

} // namespace tavrix::StandardColors
