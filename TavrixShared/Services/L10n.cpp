#include "TavrixShared/Services/L10n.hpp"

namespace tavrix {

// Until the string tables are read, every lookup takes the key-name fallback.
std::optional<std::string> L10n::trRaw(std::string_view, AppLanguage, std::string_view) { return std::nullopt; }

std::string L10n::tr(L10nKey key, AppLanguage lang) {
    if (auto text = trRaw(toRaw(key), lang)) return *text;
    return std::string(toRaw(key));
}

std::string detail::formatLocalizedArgs(L10nKey key, AppLanguage lang, std::span<const FormatArg>) {
    return L10n::tr(key, lang);
}

} // namespace tavrix
