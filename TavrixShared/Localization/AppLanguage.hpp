#pragma once
// The language chosen in settings; `system` follows the system's preferred languages and is
// never used as a folder or locale code: everything that needs one resolves it first.
// Stored and sent as its raw text (json::toRaw / json::fromRaw, exact letter case).

#include "TavrixShared/Support/JsonDeclarations.hpp"

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tavrix {

enum class AppLanguage { system, en, uk, ru, de, fr, es, ja, zhHans, ko, ptBR };

template <> struct json::EnumCases<AppLanguage> {
    static constexpr std::array cases = {
        std::pair{AppLanguage::system, std::string_view("system")},
        std::pair{AppLanguage::en, std::string_view("en")},
        std::pair{AppLanguage::uk, std::string_view("uk")},
        std::pair{AppLanguage::ru, std::string_view("ru")},
        std::pair{AppLanguage::de, std::string_view("de")},
        std::pair{AppLanguage::fr, std::string_view("fr")},
        std::pair{AppLanguage::es, std::string_view("es")},
        std::pair{AppLanguage::ja, std::string_view("ja")},
        std::pair{AppLanguage::zhHans, std::string_view("zh-Hans")},
        std::pair{AppLanguage::ko, std::string_view("ko")},
        std::pair{AppLanguage::ptBR, std::string_view("pt-BR")},
    };
};

/// Every case in declaration order, `system` first.
const std::array<AppLanguage, 11>& allAppLanguages();
/// The ten cases other than `system`, in declaration order.
const std::array<AppLanguage, 10>& concreteLanguages();
/// The raw values of `concreteLanguages`, in the same order.
const std::vector<std::string>& supportedLanguageCodes();

/// The best supported language for a list of language codes in order of preference; never
/// `system`, `en` when nothing usable or supported is in the list.
AppLanguage resolveLanguage(std::span<const std::string> preferences);
/// For `system`, `resolveLanguage` of the system's preferred languages read now; any other
/// language unchanged.
AppLanguage resolved(AppLanguage lang);

/// The folder code (folder `lprojCode` + ".lproj") and locale identifier ("pt-BR") of the
/// resolved language.
std::string_view lprojCode(AppLanguage lang);
std::string_view localeIdentifier(AppLanguage lang);
/// "Deutsch", "DE" and so on, of the resolved language.
std::string_view nativeName(AppLanguage lang);
std::string_view shortBadge(AppLanguage lang);
/// A concrete language's native name; for `system`, `languageSystemFormat` in `uiLanguage`
/// filled with the native name of the language the system resolves to now.
std::string menuTitle(AppLanguage lang, AppLanguage uiLanguage);

} // namespace tavrix
