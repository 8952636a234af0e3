#pragma once
// Localized text by key, in the chosen language, with the English and key-name fallbacks.

#include "TavrixShared/Services/AppLanguage.hpp"
#include "TavrixShared/Services/L10nKey.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

namespace tavrix {

namespace L10n {
/// The text of a key name in a named table ("Localizable" or "InfoPlist"), falling back to
/// English; none when neither table has it.
std::optional<std::string> trRaw(std::string_view key, AppLanguage lang, std::string_view table = "Localizable");
/// The text of a key, else its name.
std::string tr(L10nKey key, AppLanguage lang);
} // namespace L10n

/// One argument of a formatted lookup.
using FormatArg = std::variant<std::string, int64_t, double>;

namespace detail {
std::string formatLocalizedArgs(L10nKey key, AppLanguage lang, std::span<const FormatArg> args);

template <class A> FormatArg toFormatArg(const A& a) {
    if constexpr (std::is_same_v<A, bool>) return static_cast<int64_t>(a);
    else if constexpr (std::is_integral_v<A>) return static_cast<int64_t>(a);
    else if constexpr (std::is_floating_point_v<A>) return static_cast<double>(a);
    else return std::string(std::string_view(a));
}
} // namespace detail

/// The key's text used as a printf-style format, filled in the language's locale.
template <class... Args> std::string formatLocalized(L10nKey key, AppLanguage lang, const Args&... args) {
    if constexpr (sizeof...(Args) == 0) {
        return detail::formatLocalizedArgs(key, lang, {});
    } else {
        const FormatArg list[] = {detail::toFormatArg(args)...};
        return detail::formatLocalizedArgs(key, lang, list);
    }
}

} // namespace tavrix
