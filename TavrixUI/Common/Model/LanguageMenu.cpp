/*
 * Builds the language picker's texts and entries from the store's current language. The entries
 * only call back into the store, so the choice itself is kept there and a menu already built does
 * not update its check mark.
 */
#include "TavrixUI/Common/Model/LanguageMenu.hpp"

#include "TavrixShared/Localization/L10n.hpp"
#include "TavrixUI/Store/EQStore.hpp"

namespace tavrix {

std::string LanguageMenu::title(AppLanguage storeLanguage) {
    return L10n::trRaw("languageMenuTitle", storeLanguage).value_or("languageMenuTitle");
}

std::string LanguageMenu::pillText(AppLanguage storeLanguage, bool compact) {
    if (compact) return std::string(shortBadge(storeLanguage));
    return menuTitle(storeLanguage, storeLanguage);
}

std::vector<PillMenuItem> LanguageMenu::items(EQStore& store) {
    const AppLanguage current = store.language();
    auto entry = [&store, current](AppLanguage lang, std::string title, std::optional<std::string> icon) {
        PillMenuItem::Action a;
        a.title = std::move(title);
        a.icon = std::move(icon);
        // Compares the stored setting, not the language it resolves to, so choosing `system`
        // checks the system entry.
        a.checked = lang == current;
        // The store is held by reference and must outlive the menu's actions.
        a.handler = [&store, lang] { store.setLanguage(lang); };
        return PillMenuItem{std::move(a)};
    };
    std::vector<PillMenuItem> out;
    out.push_back(entry(AppLanguage::system, menuTitle(AppLanguage::system, current), "globe"));
    out.push_back({PillMenuItem::Separator{}});
    for (AppLanguage lang : concreteLanguages()) out.push_back(entry(lang, std::string(nativeName(lang)), std::nullopt));
    return out;
}

} // namespace tavrix
