#pragma once
// The colours behind every window and the mixer panel by theme: the opaque surface (graphite, or
// reduced transparency), the panel's tint and the titled windows' background when translucent.
// Widgets has no behind-window blur, so the translucent forms are these flat colours.

#include "TavrixShared/Model/AppThemeMode.hpp"
#include "TavrixUI/Common/Model/ThemePalette.hpp"

namespace tavrix {

constexpr bool isDarkTheme(AppThemeMode theme, bool systemIsDark) { return resolvesDark(theme, systemIsDark); }
constexpr bool isOpaqueSurface(AppThemeMode theme, bool reduceTransparency) {
    return reduceTransparency || isGraphite(theme);
}

constexpr PaletteColor opaqueSurfaceColor(AppThemeMode theme, bool systemIsDark) {
    if (isGraphite(theme)) return {0.039, 0.043, 0.055, 1};
    return isDarkTheme(theme, systemIsDark) ? PaletteColor{0.102, 0.108, 0.124, 1} : PaletteColor{0.948, 0.955, 0.968, 1};
}

constexpr PaletteColor glassTintColor(AppThemeMode theme, bool systemIsDark) {
    if (isGraphite(theme)) return {0.039, 0.043, 0.055, 0.95};
    return isDarkTheme(theme, systemIsDark) ? PaletteColor{0.085, 0.092, 0.108, 0.72}
                                            : PaletteColor{0.972, 0.978, 0.99, 0.82};
}

constexpr PaletteColor translucentWindowBackground(AppThemeMode theme, bool systemIsDark) {
    return isDarkTheme(theme, systemIsDark) ? PaletteColor{0.085, 0.092, 0.108, 1}
                                            : PaletteColor{0.952, 0.96, 0.974, 1};
}

/// What a surface fills itself with: the panel is drawn translucent on a clear window.
constexpr PaletteColor surfaceFill(AppThemeMode theme, bool systemIsDark, bool reduceTransparency, bool isPanel) {
    if (isOpaqueSurface(theme, reduceTransparency)) return opaqueSurfaceColor(theme, systemIsDark);
    return isPanel ? glassTintColor(theme, systemIsDark) : translucentWindowBackground(theme, systemIsDark);
}

/// The editor's menu bar and its menus, in the window's colours rather than the toolkit's.
struct MenuBarColors {
    PaletteColor background, menuBackground, text, disabledText, highlight, highlightedText;
};

inline MenuBarColors menuBarColors(AppThemeMode theme, bool systemIsDark, bool reduceTransparency) {
    const ThemePalette palette{systemIsDark ? ColorScheme::dark : ColorScheme::light, theme, reduceTransparency};
    // Menus open as windows of their own over anything, so they take the opaque surface colour.
    const PaletteColor opaque = opaqueSurfaceColor(theme, systemIsDark);
    return {surfaceFill(theme, systemIsDark, reduceTransparency, false).withAlpha(1),
            opaque,
            palette.primaryInk(),
            palette.faintInk(),
            palette.accentBlue(),
            palette.onAccentForeground()};
}

/// A colour laid over an opaque one, as it shows there.
constexpr PaletteColor flattened(const PaletteColor& top, const PaletteColor& under) {
    const double a = top.alpha;
    return {top.red * a + under.red * (1 - a), top.green * a + under.green * (1 - a),
            top.blue * a + under.blue * (1 - a), 1};
}

/// The toolkit's own controls (dialogs, fields, buttons, combo boxes and their lists, scroll bars,
/// menus, check boxes, tool tips) in the theme's colours. They open as windows of their own over
/// anything and blend nothing, so every colour is the palette's opaque form flattened onto the
/// opaque surface.
struct ControlColors {
    PaletteColor window, text, disabledText, placeholderText, base, alternateBase, button, border, highlight,
        highlightedText, toolTip;
    bool operator==(const ControlColors&) const = default;
};

inline ControlColors controlColors(AppThemeMode theme, bool systemIsDark) {
    const ThemePalette palette{systemIsDark ? ColorScheme::dark : ColorScheme::light, theme, true};
    const PaletteColor window = opaqueSurfaceColor(theme, systemIsDark);
    const PaletteColor accent = palette.accentBlue();
    return {window,
            flattened(palette.primaryInk(), window),
            flattened(palette.faintInk(), window),
            flattened(palette.faintInk(), palette.controlFill()),
            palette.controlFill(),
            palette.panelFill(),
            palette.raisedFill(),
            flattened(palette.controlStroke(), window),
            accent,
            flattened(palette.onAccentForeground(), accent),
            palette.raisedFill()};
}

} // namespace tavrix
