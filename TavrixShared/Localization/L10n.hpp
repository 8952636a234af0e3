#pragma once
// Localized text by key, in the chosen language, with the English and key-name fallbacks.
// Texts live in the language folders of the program's own bundle (<code>.lproj with the
// tables "Localizable" and "InfoPlist"); a folder is loaded once and kept in a process-wide
// cache whose lock is held only to read or store one entry. Every operation: any thread.

#include "Platform/Bundle/LanguageBundle.hpp"
#include "TavrixShared/Localization/AppLanguage.hpp"
#include "TavrixShared/Localization/L10nKey.hpp"
#include "TavrixShared/Support/PrintfFormat.hpp"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

namespace tavrix {

namespace L10n {
/// The default value of every table lookup; a result equal to it means the key is missing.
inline constexpr std::string_view missingSentinel = "__TAVRIX_L10N_MISSING__";

/// The text of a key name in a named table ("Localizable" or "InfoPlist"), falling back to
/// English; none when neither table has it. An empty text is a text.
std::optional<std::string> trRaw(std::string_view key, AppLanguage lang,
                                 std::string_view table = "Localizable");
/// The text of a key, else its name.
std::string tr(L10nKey key, AppLanguage lang);
/// `formatLocalized` with the count as its one integer argument.
std::string plural(L10nKey key, int64_t count, AppLanguage lang);

/// The loaded language folder of the resolved language, from the cache or found and loaded
/// now; null when there is none. A miss is not cached, so the next call searches again.
std::shared_ptr<const LanguageBundle> bundle(AppLanguage lang);
/// A directory searched first for language folders (none removes it); always clears the cache.
void setResourcesDirectoryOverride(std::optional<std::filesystem::path> directory);
void clearBundleCache();

/// A built-in preset's localized name (never `fallback` for a built-in id); for another id
/// `fallback` when it is not empty, else the id.
std::string localizedPresetName(std::string_view id, std::string_view fallback, AppLanguage lang);
/// "profile.<id>.name" / "profile.<id>.summary" when found and not empty, else `fallback`.
std::string localizedProfileName(std::string_view id, std::string_view fallback, AppLanguage lang);
std::string localizedProfileSummary(std::string_view id, std::string_view fallback, AppLanguage lang);
} // namespace L10n

namespace detail {
std::string formatLocalizedArgs(L10nKey key, AppLanguage lang, std::span<const FormatArg> args);

template <class A> FormatArg toFormatArg(const A& a) {
    if constexpr (std::is_same_v<A, bool>)
        return static_cast<int64_t>(a);
    else if constexpr (std::is_integral_v<A>)
        return static_cast<int64_t>(a);
    else if constexpr (std::is_floating_point_v<A>)
        return static_cast<double>(a);
    else
        return std::string(std::string_view(a));
}
} // namespace detail

/// The key's text used as a printf-style format (see formatPrintf), filled in the language's
/// locale. A text whose specifiers do not fit the arguments is not used: the English text is
/// tried next, and the key name is the last resort. For a key of `pluralKeys`, the table's
/// variant "<key>.<category>" for the first integer argument (ICU plural categories: one,
/// few, other, ...) is preferred over the plain text of the same table.
template <class... Args> std::string formatLocalized(L10nKey key, AppLanguage lang, const Args&... args) {
    if constexpr (sizeof...(Args) == 0) {
        return detail::formatLocalizedArgs(key, lang, {});
    } else {
        const FormatArg list[] = {detail::toFormatArg(args)...};
        return detail::formatLocalizedArgs(key, lang, list);
    }
}

} // namespace tavrix
