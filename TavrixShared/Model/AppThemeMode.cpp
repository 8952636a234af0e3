/*
 * Reads theme names tolerantly and supplies each theme's symbol, localized title and JSON form.
 * Text is checked for forbidden characters, trimmed and lower-cased before it is compared with the
 * accepted names; JSON decoding goes through the same parser.
 */
#include "TavrixShared/Model/AppThemeMode.hpp"

#include "TavrixShared/Localization/L10n.hpp"
#include "TavrixShared/Support/Json.hpp"

#include <unicode/uchar.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace tavrix {

namespace {
bool isControlOrFormat(UChar32 c) {
    const int8_t type = u_charType(c);
    return type == U_CONTROL_CHAR || type == U_FORMAT_CHAR;
}
// White space other than line breaks: tab and the space separators.
bool isTrimmable(UChar32 c) { return c == '\t' || u_charType(c) == U_SPACE_SEPARATOR; }
} // namespace

std::optional<AppThemeMode> parseAppThemeMode(std::string_view text) {
    icu::UnicodeString s = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    // The whole text is checked before trimming, so a trailing line break rejects it instead of
    // being stripped. Indexes move by code point, which keeps surrogate pairs intact.
    for (int32_t i = 0; i < s.length(); i = s.moveIndex32(i, 1))
        if (isControlOrFormat(s.char32At(i))) return std::nullopt;
    int32_t start = 0, end = s.length();
    while (start < end && isTrimmable(s.char32At(start))) start = s.moveIndex32(start, 1);
    while (end > start && isTrimmable(s.char32At(s.moveIndex32(end, -1)))) end = s.moveIndex32(end, -1);
    std::string t;
    icu::UnicodeString(s, start, end - start).toLower(icu::Locale::getRoot()).toUTF8String(t);
    if (t == "system" || t == "auto") return AppThemeMode::system;
    if (t == "light" || t == "aqua") return AppThemeMode::light;
    if (t == "dark" || t == "darkaqua") return AppThemeMode::dark;
    if (t == "graphite" || t == "oled" || t == "oled_black" || t == "oled-black" || t == "black")
        return AppThemeMode::graphite;
    return std::nullopt;
}

std::string_view symbolName(AppThemeMode t) {
    switch (t) {
    case AppThemeMode::system: return "circle.lefthalf.filled";
    case AppThemeMode::light: return "sun.max.fill";
    case AppThemeMode::dark: return "moon.fill";
    case AppThemeMode::graphite: return "circle.fill";
    }
    return {};
}

std::string localizedTitle(AppThemeMode t, AppLanguage lang) {
    // Indexed by the enum's value, so the order must stay system, light, dark, graphite.
    static constexpr L10nKey keys[] = {L10nKey::themeSystem, L10nKey::themeLight, L10nKey::themeDark,
                                       L10nKey::themeGraphite};
    return L10n::tr(keys[static_cast<int>(t)], lang);
}

AppThemeMode json::Codec<AppThemeMode>::decode(const Value& v, const Path& p) {
    const std::string text = Codec<std::string>::decode(v, p);
    // Older names are accepted only on reading: "oled" decodes to graphite and is encoded again as
    // "graphite".
    if (auto t = parseAppThemeMode(text)) return *t;
    fail(p, "Unknown AppThemeMode '" + text + "'");
}
json::Value json::Codec<AppThemeMode>::encode(AppThemeMode t, const Path&) { return std::string(toRaw(t)); }

} // namespace tavrix
