#pragma once
// The tray menus' key names ("Ctrl+," beside Settings…) in the menus' language, from the
// toolkit's own translations. Main thread only.

#include "TavrixShared/Localization/AppLanguage.hpp"

namespace tavrix {

/// Replaces the toolkit translation loaded before; none where the system holds none for it.
void applyTrayTranslations(AppLanguage language);

} // namespace tavrix
