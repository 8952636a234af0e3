#pragma once
// What the pieces inside a full or compact row draw: the status badge of the title line, the
// three hover buttons, the route pill with its menu, and the tone tray's chips and values.
// Plain descriptions that the widgets draw and tests compare. Main thread only.

#include "TavrixUI/Common/Model/ThemePalette.hpp"
#include "TavrixUI/Mixer/Model/AppRowState.hpp"

#include <optional>
#include <string>
#include <vector>

namespace tavrix {

struct RowBadge {
    enum class Kind { directMode, micHeld, micInUse, warmCurtain, depth, ducked, duckedDepth, scene, recentPaused,
                      soloed, focused, tone, softwareVolume };
    Kind kind = Kind::recentPaused;
    std::string text;
    /// A leading symbol, a red dot or the focus glyph.
    std::optional<std::string> symbol;
    bool redDot = false;
    bool focusGlyph = false;
    PaletteColor ink;
    PaletteColor fill;
    /// Two stops of a leading-to-trailing fill when set.
    std::optional<PaletteColor> fillEnd;
    std::optional<PaletteColor> outline;
    double textSize = 8.5;
    int weight = 700;
    double paddingX = 5;
    /// Keeps its natural width; otherwise it shortens before the name does.
    bool fixed = true;
    std::string tooltip;
    bool operator==(const RowBadge&) const = default;
};

/// The depth in whole dB; a non-finite depth reads as the core's 12.
int duckingDepthText(double depthDB);

/// The full row's badge (nine rows of rules, the first that holds).
std::optional<RowBadge> titleLineBadge(const EQStore& store, const AudioAppInfo& app, const AppRowValues& values,
                                       const ThemePalette& palette);
/// The compact row's one badge (six rows of rules).
std::optional<RowBadge> compactRowBadge(const EQStore& store, const AudioAppInfo& app, const AppRowValues& values,
                                        const ThemePalette& palette);

/// Where a row's name, pin mark and badge stand in `available` points: together from the
/// leading edge, `spacing` apart, the rest of the line left after them. The name keeps its
/// width longest: a badge that is not fixed shortens to `badgeMinimum` first, then the name is
/// cut. A width of 0 is an absent pin mark or badge.
struct TitleRunPlacement {
    double nameWidth = 0;
    double pinX = 0;
    double badgeX = 0;
    double badgeWidth = 0;
    bool operator==(const TitleRunPlacement&) const = default;
};
TitleRunPlacement placeTitleRun(double available, double spacing, double nameWidth, double pinWidth, double badgeWidth,
                                double badgeMinimum);

struct HoverButtonLook {
    bool exists = true;
    bool isOn = false;
    bool isVisible = false;
    /// Empty with `focusGlyph`.
    std::string symbol;
    bool focusGlyph = false;
    std::string text;
    PaletteColor ink;
    /// Clear draws none; `fillEnd` makes a gradient.
    PaletteColor fill = PaletteColor::clear();
    std::optional<PaletteColor> fillEnd;
    PaletteColor outline = PaletteColor::clear();
    double outlineWidth = 0.7;
    PaletteColor glow = PaletteColor::clear();
    double opacity = 0.5;
    double paddingX = 4.5;
    double spacing = 3;
    std::string tooltip;
    std::string accessibleLabel;
    std::string accessibleValue;
    bool operator==(const HoverButtonLook&) const = default;
};

struct HoverContext {
    bool isHovered = false;
    bool hasKeyboardFocus = false;
};

HoverButtonLook toneHoverButton(const EQStore& store, const AudioAppInfo& app, const std::string& title,
                                const AppRowValues& values, HoverContext context, const ThemePalette& palette);
HoverButtonLook focusHoverButton(const EQStore& store, const std::string& title, const AppRowValues& values,
                                 HoverContext context, const ThemePalette& palette);
HoverButtonLook soloHoverButton(const EQStore& store, const std::string& title, const AppRowValues& values,
                                HoverContext context, const ThemePalette& palette);

struct RoutePillLook {
    bool exists = false;
    bool isLiveRoute = false;
    bool isRouteOffline = false;
    std::string symbol;
    PaletteColor symbolInk;
    std::string text;
    PaletteColor textInk;
    bool showsChevron = false;
    PaletteColor chevronInk;
    PaletteColor background = PaletteColor::clear();
    PaletteColor border = PaletteColor::clear();
    double opacity = 0.34;
    double paddingX = 4.5;
    std::string tooltip;
    bool operator==(const RoutePillLook&) const = default;
};

RoutePillLook routePill(const EQStore& store, const AudioAppInfo& app, const std::string& title,
                        const AppRowValues& values, bool isHovered, const ThemePalette& palette);
/// The route pill's menu as the store holds it now.
std::vector<PillMenuItem> routeMenuItems(EQStore& store, const AudioAppInfo& app, const std::string& title,
                                         const AppRowValues& values, bool isRouteOffline);

struct ToneChip {
    AppToneMode mode = AppToneMode::flat;
    std::string title;
    bool isSelected = false;
    PaletteColor ink;
    PaletteColor fill;
    bool operator==(const ToneChip&) const = default;
};

struct ToneZoneRow {
    QuickEQZone zone = QuickEQZone::bass;
    std::string label;
    std::string hint;
    double db = 0;
    /// "%+.1f" without a negative zero.
    std::string valueText;
    PaletteColor tint;
    PaletteColor valueInk;
    bool operator==(const ToneZoneRow&) const = default;
};

struct ToneTrayLook {
    std::vector<ToneChip> chips;
    bool showsReset = false;
    std::vector<ToneZoneRow> zones;
    double dividerOpacity = 0.22;
};

ToneTrayLook toneTray(const AppToneTrim& trim, AppLanguage lang, const ThemePalette& palette);

} // namespace tavrix
