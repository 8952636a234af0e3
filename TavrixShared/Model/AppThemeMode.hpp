#pragma once
// The UI theme. Stored as its raw text; reading accepts the older names as well.

#include "TavrixShared/Localization/AppLanguage.hpp"
#include "TavrixShared/Support/JsonDeclarations.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace tavrix {

enum class AppThemeMode { system, light, dark, graphite };

template <> struct json::EnumCases<AppThemeMode> {
    static constexpr std::array cases = {std::pair{AppThemeMode::system, std::string_view("system")},
                                         std::pair{AppThemeMode::light, std::string_view("light")},
                                         std::pair{AppThemeMode::dark, std::string_view("dark")},
                                         std::pair{AppThemeMode::graphite, std::string_view("graphite")}};
};

/// The appearance a theme forces on the windows.
enum class ThemeAppearance { light, dark };

/// Tolerant reading: no control or format characters; surrounding spaces ignored; any letter
/// case; "auto", "aqua", "darkaqua", "oled", "oled_black", "oled-black" and "black" accepted.
std::optional<AppThemeMode> parseAppThemeMode(std::string_view text);

constexpr bool isGraphite(AppThemeMode t) { return t == AppThemeMode::graphite; }
/// The older name of `isGraphite`.
constexpr bool isOLED(AppThemeMode t) { return isGraphite(t); }
constexpr bool resolvesDark(AppThemeMode t, bool systemIsDark) {
    return t == AppThemeMode::system ? systemIsDark : t != AppThemeMode::light;
}
constexpr bool usesLiquidGlass(AppThemeMode t, bool reduceTransparency) {
    return !isGraphite(t) && !reduceTransparency;
}
/// None follows the system.
constexpr std::optional<ThemeAppearance> nsAppearance(AppThemeMode t) {
    if (t == AppThemeMode::system) return std::nullopt;
    return t == AppThemeMode::light ? ThemeAppearance::light : ThemeAppearance::dark;
}
std::string_view symbolName(AppThemeMode t);
std::string localizedTitle(AppThemeMode t, AppLanguage lang);

/// Read through the tolerant parse; a rejected text fails with "Unknown AppThemeMode '…'".
template <> struct json::Codec<AppThemeMode> {
    static AppThemeMode decode(const Value& v, const Path& p);
    static Value encode(AppThemeMode t, const Path& p);
};

} // namespace tavrix
