/*
 * Reduces a language setting, or a list of preferred codes, to one of the ten concrete languages
 * and gives its code, native name and badge. Preferred codes are normalised, matched against the
 * supported ones and turned back into the enum by their raw text. The code and name functions
 * resolve `system` at the time of the call, so their answers follow the system's preferences. The
 * language lists are built once and rely on the order of the enum's case table.
 */
#include "TavrixShared/Localization/AppLanguage.hpp"

#include "Platform/Bundle/LocalizationMatcher.hpp"
#include "Platform/Bundle/PreferredLanguages.hpp"
#include "TavrixShared/Localization/L10n.hpp"
#include "TavrixShared/Support/Unicode.hpp"

namespace tavrix {

namespace {

struct LanguageNames {
    std::string_view nativeName;
    std::string_view badge;
};

// Expects a resolved language, as its callers pass. `system` is listed so that the switch covers
// the whole enum without a default, and would read as English.
LanguageNames namesOf(AppLanguage concrete) {
    switch (concrete) {
    case AppLanguage::uk:
        return {"Українська", "UK"};
    case AppLanguage::ru:
        return {"Русский", "RU"};
    case AppLanguage::de:
        return {"Deutsch", "DE"};
    case AppLanguage::fr:
        return {"Français", "FR"};
    case AppLanguage::es:
        return {"Español", "ES"};
    case AppLanguage::ja:
        return {"日本語", "JA"};
    case AppLanguage::zhHans:
        return {"简体中文", "ZH"};
    case AppLanguage::ko:
        return {"한국어", "KO"};
    case AppLanguage::ptBR:
        return {"Português (Brasil)", "PT"};
    case AppLanguage::en:
    case AppLanguage::system:
        break;
    }
    return {"English", "EN"};
}

// Changes A to Z and nothing else, whatever the C locale; the bytes of UTF-8 letters pass through
// untouched.
std::string asciiLower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// Folds the regional forms the tables do not carry onto the ones they do: every simplified
// Chinese form onto zh-Hans and every Portuguese one onto pt-BR.
std::string normalizedPreference(std::string_view entry) {
    std::string code = trimmingWhitespaceAndNewlines(entry);
    for (char& c : code)
        if (c == '_') c = '-';
    // The lower-case copy serves the comparisons; a code that matches none is returned in its own
    // letter case. " zh_SG " is trimmed, becomes "zh-SG", compares as "zh-sg" and gives "zh-Hans",
    // while "zh-TW" is returned as it is.
    const std::string lower = asciiLower(code);
    if (lower == "zh" || lower == "zh-cn" || lower == "zh-sg" || lower.starts_with("zh-hans"))
        return "zh-Hans";
    // The hyphen in the prefix keeps apart longer codes that merely begin with the letters "pt".
    if (lower == "pt" || lower.starts_with("pt-")) return "pt-BR";
    return code;
}

} // namespace

// The size is written out: a language added to the enum needs a larger number here and in
// concreteLanguages.
const std::array<AppLanguage, 11>& allAppLanguages() {
    static const std::array<AppLanguage, 11> all = [] {
        std::array<AppLanguage, 11> a{};
        for (size_t i = 0; i < a.size(); ++i)
            a[i] = json::EnumCases<AppLanguage>::cases[i].first;
        return a;
    }();
    return all;
}

// Skips the first case, `system`: index 0 here is `en`, index 9 is `ptBR`.
const std::array<AppLanguage, 10>& concreteLanguages() {
    static const std::array<AppLanguage, 10> concrete = [] {
        std::array<AppLanguage, 10> a{};
        for (size_t i = 0; i < a.size(); ++i)
            a[i] = allAppLanguages()[i + 1];
        return a;
    }();
    return concrete;
}

const std::vector<std::string>& supportedLanguageCodes() {
    static const std::vector<std::string> codes = [] {
        std::vector<std::string> c;
        for (auto lang : concreteLanguages())
            c.emplace_back(json::toRaw(lang));
        return c;
    }();
    return codes;
}

AppLanguage resolveLanguage(std::span<const std::string> preferences) {
    std::vector<std::string> normalized;
    // Blank entries normalise to an empty code and are dropped; a list of nothing else gives
    // English.
    for (const auto& entry : preferences)
        if (auto code = normalizedPreference(entry); !code.empty()) normalized.push_back(std::move(code));
    if (normalized.empty()) return AppLanguage::en;
    // The matcher's answers are tried in its order, and the first that equals a raw value exactly
    // wins. A preference of "pt_PT" enters the matcher as "pt-BR".
    for (const auto& code : preferredLocalizations(supportedLanguageCodes(), normalized))
        for (auto lang : concreteLanguages())
            if (json::toRaw(lang) == code) return lang;
    return AppLanguage::en;
}

// Does not return `system`, since resolveLanguage gives concrete languages only; resolving twice
// is harmless.
AppLanguage resolved(AppLanguage lang) {
    if (lang != AppLanguage::system) return lang;
    return resolveLanguage(systemPreferredLanguages());
}

std::string_view lprojCode(AppLanguage lang) {
    return json::toRaw(resolved(lang));
}
std::string_view localeIdentifier(AppLanguage lang) {
    return json::toRaw(resolved(lang));
}
std::string_view nativeName(AppLanguage lang) {
    return namesOf(resolved(lang)).nativeName;
}
std::string_view shortBadge(AppLanguage lang) {
    return namesOf(resolved(lang)).badge;
}

std::string menuTitle(AppLanguage lang, AppLanguage uiLanguage) {
    if (lang != AppLanguage::system) return std::string(nativeName(lang));
    return formatLocalized(L10nKey::languageSystemFormat, uiLanguage, nativeName(AppLanguage::system));
}

} // namespace tavrix
