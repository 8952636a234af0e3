#pragma once
// The language picker's texts, menu and choice: the system entry, a separator and every
// concrete language by its own name; a choice switches the store's language at once and tells
// the core. Main thread only.

#include "TavrixShared/Localization/AppLanguage.hpp"
#include "TavrixUI/Store/PillMenuItem.hpp"

#include <string>
#include <vector>

namespace tavrix {

class EQStore;

namespace LanguageMenu {
/// `languageMenuTitle` in the store's language, else the key itself.
std::string title(AppLanguage storeLanguage);
/// The pill's text: the two-letter badge when compact (of the resolved language for `system`),
/// else the language's menu title in its own language setting.
std::string pillText(AppLanguage storeLanguage, bool compact);
/// Built anew for each opening; each action chooses its language through the store.
std::vector<PillMenuItem> items(EQStore& store);
} // namespace LanguageMenu

} // namespace tavrix
