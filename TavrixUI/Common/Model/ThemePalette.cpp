/*
 * Computes each palette colour from the three inputs at the moment of the call and keeps nothing
 * between calls. A member with a graphite value of its own tests for graphite first, because
 * graphite also counts as dark and would otherwise take the dark value. The remaining choice
 * between dark and light rests on isLightAppearance. Where reduce transparency is read, it makes a
 * fill opaque or strengthens a stroke. Band colours stand apart and depend on the index alone.
 */
#include "TavrixUI/Common/Model/ThemePalette.hpp"

#include <array>

namespace tavrix {

namespace {

// Constexpr because bandColor builds its constexpr table with it; without an alpha the colour is
// opaque.
constexpr PaletteColor rgb(double r, double g, double b, double a = 1) { return {r, g, b, a}; }

} // namespace

// Graphite is settled before resolvesDark is asked, so it is never light, whatever the scheme. The
// dark-or-light choices below all rest on this result through isDarkClass.
bool ThemePalette::isLightAppearance() const {
    if (isGraphite()) return false;
    return !resolvesDark(themeMode, scheme == ColorScheme::dark);
}

// Inks.

PaletteColor ThemePalette::primaryInk() const {
    // From here to faintInk the opacity steps down: 0.96, 0.92, 0.78, 0.72, 0.56 in graphite and
    // 0.92, 0.84, 0.74, 0.68, 0.54 in light. Changing one value alone can swap the rank of two
    // inks.
    if (isGraphite()) return PaletteColor::white(0.96);
    return isDarkClass() ? PaletteColor::white(0.95) : rgb(0.09, 0.11, 0.15, 0.92);
}

PaletteColor ThemePalette::labelInk() const {
    if (isGraphite()) return PaletteColor::white(0.92);
    return isDarkClass() ? PaletteColor::white(0.90) : rgb(0.10, 0.12, 0.17, 0.84);
}

PaletteColor ThemePalette::secondaryInk() const {
    if (isGraphite()) return PaletteColor::white(0.78);
    return isDarkClass() ? PaletteColor::white(0.78) : rgb(0.11, 0.14, 0.19, 0.74);
}

PaletteColor ThemePalette::mutedInk() const {
    if (isGraphite()) return PaletteColor::white(0.72);
    return isDarkClass() ? PaletteColor::white(0.70) : rgb(0.13, 0.16, 0.22, 0.68);
}

PaletteColor ThemePalette::faintInk() const {
    if (isGraphite()) return PaletteColor::white(0.56);
    return isDarkClass() ? PaletteColor::white(0.54) : rgb(0.15, 0.18, 0.24, 0.54);
}

PaletteColor ThemePalette::adaptiveInk(double red, double green, double blue) const {
    return isDarkClass() ? PaletteColor::white() : rgb(red, green, blue);
}

PaletteColor ThemePalette::onHighlightInk() const {
    return isDarkClass() ? rgb(0.06, 0.07, 0.10) : PaletteColor::white();
}

// Dark on the dark classes and white on light, the reverse of the plain inks, because the accents
// are bright in the dark classes and deep in the light one.
PaletteColor ThemePalette::onAccentForeground() const {
    return isDarkClass() ? PaletteColor::black(0.9) : PaletteColor::white();
}

// The dark opacity comes first, the opposite of curveFill: ink(0.2, 0.1) is white at 0.2 in the
// dark classes and black at 0.1 in the light class.
PaletteColor ThemePalette::ink(double darkOpacity, double lightOpacity) const {
    return isDarkClass() ? PaletteColor::white(darkOpacity) : PaletteColor::black(lightOpacity);
}

PaletteColor ThemePalette::faintStroke() const {
    return isDarkClass() ? PaletteColor::white(0.28) : PaletteColor::black(0.28);
}

// Surfaces and borders.

PaletteColor ThemePalette::windowFill() const {
    if (isGraphite()) return rgb(0.039, 0.043, 0.055);
    // Clear paints nothing, so whatever lies behind the window shows through; with reduced
    // transparency a solid colour has to stand in for it.
    if (isDarkClass()) return reduceTransparency ? rgb(0.102, 0.108, 0.124) : PaletteColor::clear();
    return reduceTransparency ? rgb(0.948, 0.955, 0.968) : PaletteColor::clear();
}

PaletteColor ThemePalette::panelFill() const {
    if (isGraphite()) return rgb(0.086, 0.092, 0.106, reduceTransparency ? 1.0 : 0.96);
    // White at 0.068 only lightens what is beneath: a backdrop of 0.1 becomes 0.1 + 0.9 * 0.068,
    // about 0.16. The opaque variant has no backdrop to build on, so it carries a finished colour.
    if (isDarkClass()) return reduceTransparency ? rgb(0.155, 0.163, 0.18) : PaletteColor::white(0.068);
    return reduceTransparency ? PaletteColor::white() : PaletteColor::white(0.74);
}

PaletteColor ThemePalette::selectedPanelFill() const {
    if (isGraphite()) return rgb(0.132, 0.141, 0.162);
    if (isDarkClass()) return reduceTransparency ? rgb(0.208, 0.218, 0.24) : PaletteColor::white(0.115);
    // The opaque light panel is already pure white, so selection shows as a pale blue rather than
    // a lighter tone.
    return reduceTransparency ? rgb(0.925, 0.956, 1.0) : PaletteColor::white(0.9);
}

PaletteColor ThemePalette::panelStroke() const {
    // Strokes stay translucent under either setting; reduced transparency only raises their
    // opacity, here from 0.11 to 0.17.
    if (isGraphite()) return PaletteColor::white(reduceTransparency ? 0.17 : 0.11);
    if (isDarkClass()) return PaletteColor::white(reduceTransparency ? 0.16 : 0.11);
    return PaletteColor::black(reduceTransparency ? 0.15 : 0.11);
}

PaletteColor ThemePalette::raisedFill() const {
    if (isGraphite()) return rgb(0.135, 0.143, 0.162);
    if (isDarkClass()) return reduceTransparency ? rgb(0.218, 0.228, 0.252) : PaletteColor::white(0.11);
    return reduceTransparency ? rgb(0.895, 0.908, 0.93) : PaletteColor::white(0.84);
}

PaletteColor ThemePalette::controlFill() const {
    if (isGraphite()) return rgb(0.108, 0.115, 0.132);
    if (isDarkClass()) return reduceTransparency ? rgb(0.18, 0.189, 0.208) : PaletteColor::white(0.082);
    // Light controls darken their backdrop where light panels whiten it: black at 0.058 over white
    // leaves 0.942 in each channel.
    return reduceTransparency ? rgb(0.92, 0.93, 0.948) : PaletteColor::black(0.058);
}

PaletteColor ThemePalette::controlStroke() const {
    if (isGraphite()) return PaletteColor::white(0.14);
    if (isDarkClass()) return PaletteColor::white(reduceTransparency ? 0.19 : 0.15);
    return PaletteColor::black(reduceTransparency ? 0.17 : 0.13);
}

PaletteColor ThemePalette::trackGroove() const {
    if (isGraphite()) return PaletteColor::white(0.15);
    if (isDarkClass()) return PaletteColor::white(reduceTransparency ? 0.20 : 0.15);
    return PaletteColor::black(reduceTransparency ? 0.18 : 0.14);
}

PaletteColor ThemePalette::deviceSelectorFill() const {
    if (isGraphite()) return rgb(0.17, 0.13, 0.04, 0.96);
    // Only the alpha follows the setting here; the tone stays the same, unlike the panel fills,
    // which switch to another colour.
    if (isDarkClass()) return rgb(0.21, 0.16, 0.05, reduceTransparency ? 1.0 : 0.88);
    return rgb(0.99, 0.95, 0.82, reduceTransparency ? 1.0 : 0.94);
}

// Accents.

PaletteColor ThemePalette::accentBlue() const {
    // curveFill also takes this colour in the dark classes, so a change here recolours filled
    // curves too.
    if (isGraphite()) return rgb(0.30, 0.84, 1.0);
    return isDarkClass() ? rgb(0.26, 0.80, 1.0) : rgb(0.0, 0.42, 0.88);
}

PaletteColor ThemePalette::accentCyan() const {
    if (isGraphite()) return rgb(0.22, 0.90, 0.96);
    return isDarkClass() ? rgb(0.20, 0.86, 0.95) : rgb(0.0, 0.56, 0.72);
}

PaletteColor ThemePalette::accentGreen() const {
    if (isGraphite()) return rgb(0.24, 0.88, 0.52);
    return isDarkClass() ? rgb(0.24, 0.86, 0.48) : rgb(0.05, 0.48, 0.21);
}

PaletteColor ThemePalette::accentOrange() const {
    if (isGraphite()) return rgb(1.0, 0.65, 0.20);
    return isDarkClass() ? rgb(1.0, 0.64, 0.18) : rgb(0.72, 0.33, 0.0);
}

PaletteColor ThemePalette::accentViolet() const {
    if (isGraphite()) return rgb(0.82, 0.64, 1.0);
    return isDarkClass() ? rgb(0.80, 0.60, 1.0) : rgb(0.43, 0.15, 0.74);
}

// Warnings.

PaletteColor ThemePalette::warningFill() const {
    if (isGraphite()) return rgb(0.17, 0.11, 0.045, 0.96);
    if (isDarkClass()) return rgb(0.21, 0.135, 0.055, reduceTransparency ? 1.0 : 0.88);
    return rgb(0.99, 0.94, 0.85, reduceTransparency ? 1.0 : 0.92);
}

PaletteColor ThemePalette::warningStroke() const {
    // With no graphite case, graphite takes the dark value through isDarkClass.
    return isDarkClass() ? rgb(1.0, 0.68, 0.24, 0.46) : rgb(0.74, 0.40, 0.04, 0.42);
}

PaletteColor ThemePalette::warningInk() const {
    return isDarkClass() ? rgb(1.0, 0.88, 0.64) : rgb(0.48, 0.22, 0.0);
}

// Graph and curves.

PaletteColor ThemePalette::graphCanvasFill() const {
    if (isGraphite()) return rgb(0.022, 0.025, 0.032);
    if (isDarkClass()) return rgb(0.048, 0.058, 0.082, reduceTransparency ? 1.0 : 0.8);
    // The light canvas is opaque either way, so it has no reduced-transparency variant.
    return rgb(0.968, 0.975, 0.988);
}

PaletteColor ThemePalette::graphCanvasFillDeep() const {
    // Each value is darker than its counterpart in graphCanvasFill, in red 0.012 against 0.022 for
    // graphite and 0.924 against 0.968 for light; change the two members together.
    if (isGraphite()) return rgb(0.012, 0.014, 0.02);
    if (isDarkClass()) return rgb(0.028, 0.035, 0.052, reduceTransparency ? 1.0 : 0.88);
    return rgb(0.924, 0.939, 0.964);
}

PaletteColor ThemePalette::graphCanvasBorder() const {
    return isDarkClass() ? PaletteColor::white(0.12) : PaletteColor::black(0.14);
}

PaletteColor ThemePalette::readoutPillFill() const {
    if (isGraphite()) return rgb(0.06, 0.065, 0.075, 0.95);
    return isDarkClass() ? PaletteColor::black(0.78) : PaletteColor::white(0.94);
}

PaletteColor ThemePalette::spectrumFillStrong() const {
    return isDarkClass() ? rgb(0.25, 0.72, 1.0, 0.25) : rgb(0.0, 0.50, 0.86, 0.28);
}

PaletteColor ThemePalette::spectrumFillFaint() const {
    return isDarkClass() ? rgb(0.20, 0.55, 0.95, 0.04) : rgb(0.0, 0.44, 0.82, 0.03);
}

PaletteColor ThemePalette::spectrumStroke() const {
    return isDarkClass() ? rgb(0.40, 0.80, 1.0, 0.38) : rgb(0.0, 0.46, 0.84, 0.46);
}

PaletteColor ThemePalette::curveFill(double lightOpacity, double darkOpacity) const {
    // The dark classes reuse accentBlue, so graphite and dark differ slightly, while light has a
    // blue of its own. curveFill(0.1, 0.2) gives alpha 0.2 in dark and 0.1 in light.
    return isDarkClass() ? accentBlue().withAlpha(darkOpacity) : rgb(0.04, 0.44, 0.88, lightOpacity);
}

PaletteColor ThemePalette::curveStroke(double darkOpacity) const {
    // The argument counts only in the dark classes; the light class returns an opaque blue
    // whatever is passed.
    return isDarkClass() ? PaletteColor::white(darkOpacity) : rgb(0.04, 0.34, 0.78);
}

PaletteColor ThemePalette::overlayCurveStroke() const {
    return isDarkClass() ? rgb(0.76, 0.56, 1.0, 0.75) : rgb(0.46, 0.18, 0.80, 0.76);
}

PaletteColor bandColor(size_t index) {
    // A constant table: nothing to build at run time, so first use from any thread is safe.
    static constexpr std::array<PaletteColor, 8> table = {
        rgb(0.25, 0.85, 0.95), rgb(0.30, 0.88, 0.56), rgb(1.0, 0.68, 0.24), rgb(0.96, 0.42, 0.62),
        rgb(0.68, 0.52, 1.0),  rgb(0.98, 0.84, 0.30), rgb(0.36, 0.70, 1.0), rgb(0.88, 0.48, 0.96),
    };
    // The modulo makes every index valid: with eight entries, index 8 gets entry 0 again and index
    // 10 gets entry 2.
    return table[index % table.size()];
}

} // namespace tavrix
