#pragma once
// The toolkit's own texts (key names such as "Ctrl", its dialogs' buttons) in the windows'
// language rather than the system's. Main thread only.

#include "TavrixShared/Localization/AppLanguage.hpp"

namespace tavrix {

/// Loads the toolkit's translation of `language` in place of the one before; English, or a
/// language the system holds no translation of, leaves the toolkit's own English.
void applyToolkitTranslations(AppLanguage language);

} // namespace tavrix
