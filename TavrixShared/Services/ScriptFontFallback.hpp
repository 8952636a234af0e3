#pragma once
// Which families draw a language's own script before the system's fallback. Han characters have
// Chinese, Japanese and Korean forms, and the system picks a form by its own locale, not by the
// language chosen in the app. Both programs put these families first behind the UI's families.

#include "TavrixShared/Services/AppLanguage.hpp"

#include <array>
#include <string_view>
#include <vector>

namespace tavrix {

/// The families every window and menu is drawn in.
inline constexpr std::array<std::string_view, 2> uiFontFamilies = {"DejaVu Sans", "DejaVu Sans Mono"};

/// The first fallbacks of the UI's families for a language (resolved first), in order; none for
/// a language whose script the UI's families draw or whose form no locale changes.
std::vector<std::string_view> scriptFallbackFamilies(AppLanguage language);

/// A font file that the programs register and unregister again: the change of font database
/// makes Qt drop the fallbacks it has already chosen.
inline constexpr std::string_view fontDatabaseRefreshFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

} // namespace tavrix
