#pragma once
// Every colour, fill and stroke the UI draws, resolved from three inputs: the colour scheme the
// view's surroundings report, the user's theme and the reduce-transparency setting. A palette
// stores no colour: each member computes its value anew, so a view that builds a palette for
// each drawing follows any change of the inputs. Graphite decides first, then dark or light,
// then the reduce-transparency variant. Any thread (a plain value).

#include "TavrixShared/Model/AppThemeMode.hpp"

#include <cstddef>

namespace tavrix {

/// The light or dark scheme a view's surroundings report.
enum class ColorScheme { light, dark };

/// An sRGB colour with components and opacity from 0 to 1.
struct PaletteColor {
    double red = 0;
    double green = 0;
    double blue = 0;
    double alpha = 1;

    static constexpr PaletteColor white(double alpha = 1) { return {1, 1, 1, alpha}; }
    static constexpr PaletteColor black(double alpha = 1) { return {0, 0, 0, alpha}; }
    static constexpr PaletteColor clear() { return {0, 0, 0, 0}; }
    /// The same colour with a further opacity on top of its own.
    constexpr PaletteColor opacity(double factor) const { return {red, green, blue, alpha * factor}; }
    /// The same colour at exactly this opacity.
    constexpr PaletteColor withAlpha(double a) const { return {red, green, blue, a}; }

    bool operator==(const PaletteColor&) const = default;
};

struct ThemePalette {
    ColorScheme scheme = ColorScheme::light;
    AppThemeMode themeMode = AppThemeMode::system;
    bool reduceTransparency = false;

    bool isGraphite() const { return themeMode == AppThemeMode::graphite; }
    /// The light class: the light theme, or the system theme on a light scheme.
    bool isLightAppearance() const;
    /// Translucent glass backgrounds are wanted: not graphite and reduce transparency off.
    bool usesGlassMaterial() const { return !reduceTransparency && !isGraphite(); }

    PaletteColor primaryInk() const;
    PaletteColor labelInk() const;
    PaletteColor secondaryInk() const;
    PaletteColor mutedInk() const;
    PaletteColor faintInk() const;
    /// White in the dark classes; the caller's colour, opaque, in the light class.
    PaletteColor adaptiveInk(double red, double green, double blue) const;
    /// The ink of headings: white in the dark classes, (0.06, 0.075, 0.105) in the light class.
    PaletteColor headingInk() const { return adaptiveInk(0.06, 0.075, 0.105); }
    PaletteColor onHighlightInk() const;
    PaletteColor onAccentForeground() const;
    PaletteColor ink(double darkOpacity, double lightOpacity) const;
    PaletteColor faintStroke() const;

    PaletteColor windowFill() const;
    PaletteColor panelFill() const;
    PaletteColor selectedPanelFill() const;
    PaletteColor panelStroke() const;
    PaletteColor raisedFill() const;
    PaletteColor controlFill() const;
    PaletteColor controlStroke() const;
    PaletteColor trackGroove() const;
    PaletteColor deviceSelectorFill() const;

    PaletteColor accentBlue() const;
    PaletteColor accentCyan() const;
    PaletteColor accentGreen() const;
    PaletteColor accentOrange() const;
    PaletteColor accentViolet() const;

    PaletteColor warningFill() const;
    PaletteColor warningStroke() const;
    PaletteColor warningInk() const;

    PaletteColor graphCanvasFill() const;
    PaletteColor graphCanvasFillDeep() const;
    PaletteColor graphCanvasBorder() const;
    PaletteColor readoutPillFill() const;
    PaletteColor spectrumFillStrong() const;
    PaletteColor spectrumFillFaint() const;
    PaletteColor spectrumStroke() const;
    /// Note the order: the light opacity first.
    PaletteColor curveFill(double lightOpacity, double darkOpacity) const;
    PaletteColor curveStroke(double darkOpacity) const;
    PaletteColor overlayCurveStroke() const;

private:
    /// Members without a graphite value of their own treat graphite as dark.
    bool isDarkClass() const { return !isLightAppearance(); }
};

/// The fixed colour of the band at `index` (entry index mod 8), the same in every appearance.
PaletteColor bandColor(size_t index);

} // namespace tavrix
