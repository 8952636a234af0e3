#pragma once
// For the windows: puts a language's script families first behind the UI's families, so that Han characters
// take the chosen language's forms whatever the system's locale. Main thread only.

#include "TavrixShared/Services/AppLanguage.hpp"

namespace tavrix {

/// Does nothing when the families are already in place; otherwise later drawing uses them.
void applyWindowScriptFonts(AppLanguage language);

} // namespace tavrix
