#include "TavrixUI/Common/Model/ThemePalette.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace tavrix;

namespace {

struct Member {
    std::string name;
    std::function<PaletteColor(const ThemePalette&)> read;
};

// Every colour member, the parameterised ones at distinct opacities so a swap shows.
std::vector<Member> everyMember() {
    using P = ThemePalette;
    auto m = [](std::string name, PaletteColor (P::*f)() const) {
        return Member{std::move(name), [f](const P& p) { return (p.*f)(); }};
    };
    return {
        m("primaryInk", &P::primaryInk), m("labelInk", &P::labelInk), m("secondaryInk", &P::secondaryInk),
        m("mutedInk", &P::mutedInk), m("faintInk", &P::faintInk),
        {"adaptiveInk", [](const P& p) { return p.adaptiveInk(0.1, 0.2, 0.3); }},
        m("onHighlightInk", &P::onHighlightInk), m("onAccentForeground", &P::onAccentForeground),
        {"ink", [](const P& p) { return p.ink(0.3, 0.6); }}, m("faintStroke", &P::faintStroke),
        m("windowFill", &P::windowFill), m("panelFill", &P::panelFill), m("selectedPanelFill", &P::selectedPanelFill),
        m("panelStroke", &P::panelStroke), m("raisedFill", &P::raisedFill), m("controlFill", &P::controlFill),
        m("controlStroke", &P::controlStroke), m("trackGroove", &P::trackGroove),
        m("deviceSelectorFill", &P::deviceSelectorFill), m("accentBlue", &P::accentBlue),
        m("accentCyan", &P::accentCyan), m("accentGreen", &P::accentGreen), m("accentOrange", &P::accentOrange),
        m("accentViolet", &P::accentViolet), m("warningFill", &P::warningFill), m("warningStroke", &P::warningStroke),
        m("warningInk", &P::warningInk), m("graphCanvasFill", &P::graphCanvasFill),
        m("graphCanvasFillDeep", &P::graphCanvasFillDeep), m("graphCanvasBorder", &P::graphCanvasBorder),
        m("readoutPillFill", &P::readoutPillFill), m("spectrumFillStrong", &P::spectrumFillStrong),
        m("spectrumFillFaint", &P::spectrumFillFaint), m("spectrumStroke", &P::spectrumStroke),
        {"curveFill", [](const P& p) { return p.curveFill(0.2, 0.7); }},
        {"curveStroke", [](const P& p) { return p.curveStroke(0.45); }},
        m("overlayCurveStroke", &P::overlayCurveStroke),
    };
}

constexpr ColorScheme schemes[] = {ColorScheme::light, ColorScheme::dark};
constexpr bool rtValues[] = {false, true};

} // namespace

TEST(ThemePalette, SystemFollowsTheSchemeWhileDarkLightAndGraphiteIgnoreIt) {
    for (const Member& member : everyMember()) {
        for (bool rt : rtValues) {
            for (ColorScheme scheme : schemes) {
                const AppThemeMode expected = scheme == ColorScheme::dark ? AppThemeMode::dark : AppThemeMode::light;
                EXPECT_EQ(member.read({scheme, AppThemeMode::system, rt}),
                          member.read({ColorScheme::light, expected, rt}))
                    << member.name;
                for (AppThemeMode fixed : {AppThemeMode::dark, AppThemeMode::light, AppThemeMode::graphite})
                    EXPECT_EQ(member.read({scheme, fixed, rt}), member.read({ColorScheme::dark, fixed, rt}))
                        << member.name;
            }
        }
    }
}

TEST(ThemePalette, GraphiteHasItsOwnValuesEvenOnALightScheme) {
    const ThemePalette graphite{ColorScheme::light, AppThemeMode::graphite, false};
    EXPECT_EQ(graphite.primaryInk(), PaletteColor::white(0.96));
    EXPECT_EQ(graphite.accentBlue(), (PaletteColor{0.30, 0.84, 1.0, 1}));
    EXPECT_EQ(graphite.panelFill(), (PaletteColor{0.086, 0.092, 0.106, 0.96}));
    EXPECT_EQ(graphite.readoutPillFill(), (PaletteColor{0.06, 0.065, 0.075, 0.95}));
    EXPECT_FALSE(graphite.isLightAppearance());
    // Members without a graphite value of their own take the dark one.
    EXPECT_EQ(graphite.warningInk(), (PaletteColor{1.0, 0.88, 0.64, 1}));
    EXPECT_EQ(graphite.faintStroke(), PaletteColor::white(0.28));
}

TEST(ThemePalette, WindowFillIsClearInDarkAndLightUntilReduceTransparencyAndOpaqueInGraphite) {
    const PaletteColor graphiteFill{0.039, 0.043, 0.055, 1};
    struct Row {
        AppThemeMode mode;
        bool rt;
        PaletteColor expected;
    };
    const Row rows[] = {
        {AppThemeMode::dark, false, PaletteColor::clear()},
        {AppThemeMode::light, false, PaletteColor::clear()},
        {AppThemeMode::dark, true, {0.102, 0.108, 0.124, 1}},
        {AppThemeMode::light, true, {0.948, 0.955, 0.968, 1}},
        {AppThemeMode::graphite, false, graphiteFill},
        {AppThemeMode::graphite, true, graphiteFill},
    };
    for (const Row& r : rows)
        EXPECT_EQ((ThemePalette{ColorScheme::dark, r.mode, r.rt}.windowFill()), r.expected)
            << json::toRaw(r.mode) << " rt " << r.rt;
}

TEST(ThemePalette, InGraphiteReduceTransparencyChangesOnlyPanelFillAndPanelStroke) {
    const ThemePalette off{ColorScheme::dark, AppThemeMode::graphite, false};
    const ThemePalette on{ColorScheme::dark, AppThemeMode::graphite, true};
    for (const Member& member : everyMember()) {
        if (member.name == "panelFill" || member.name == "panelStroke") continue;
        EXPECT_EQ(member.read(off), member.read(on)) << member.name;
    }
    EXPECT_DOUBLE_EQ(off.panelFill().alpha, 0.96);
    EXPECT_DOUBLE_EQ(on.panelFill().alpha, 1.0);
    EXPECT_DOUBLE_EQ(off.panelStroke().alpha, 0.11);
    EXPECT_DOUBLE_EQ(on.panelStroke().alpha, 0.17);
    EXPECT_DOUBLE_EQ(on.warningFill().alpha, 0.96);
    EXPECT_DOUBLE_EQ(on.deviceSelectorFill().alpha, 0.96);
}

TEST(ThemePalette, ReduceTransparencyRaisesControlStrokeInDarkAndLight) {
    struct Row {
        AppThemeMode mode;
        PaletteColor off, on;
    };
    const Row rows[] = {
        {AppThemeMode::dark, PaletteColor::white(0.15), PaletteColor::white(0.19)},
        {AppThemeMode::light, PaletteColor::black(0.13), PaletteColor::black(0.17)},
    };
    for (const Row& r : rows) {
        EXPECT_EQ((ThemePalette{ColorScheme::light, r.mode, false}.controlStroke()), r.off);
        EXPECT_EQ((ThemePalette{ColorScheme::light, r.mode, true}.controlStroke()), r.on);
    }
}

TEST(ThemePalette, GlassIsWantedOnlyOutsideGraphiteWithReduceTransparencyOff) {
    for (AppThemeMode mode : {AppThemeMode::system, AppThemeMode::light, AppThemeMode::dark, AppThemeMode::graphite})
        for (bool rt : rtValues)
            for (ColorScheme scheme : schemes)
                EXPECT_EQ((ThemePalette{scheme, mode, rt}.usesGlassMaterial()), !rt && mode != AppThemeMode::graphite)
                    << json::toRaw(mode) << " rt " << rt;
}

TEST(ThemePalette, InkTakesTheDarkOpacityFirstAndCurveFillTheLightOneFirst) {
    const ThemePalette dark{ColorScheme::dark, AppThemeMode::system, false};
    const ThemePalette light{ColorScheme::light, AppThemeMode::system, false};
    EXPECT_EQ(dark.ink(0.3, 0.6), PaletteColor::white(0.3));
    EXPECT_EQ(light.ink(0.3, 0.6), PaletteColor::black(0.6));
    EXPECT_EQ(dark.curveFill(0.2, 0.7), (PaletteColor{0.26, 0.80, 1.0, 0.7}));
    EXPECT_EQ(light.curveFill(0.2, 0.7), (PaletteColor{0.04, 0.44, 0.88, 0.2}));
    EXPECT_EQ((ThemePalette{ColorScheme::light, AppThemeMode::graphite, false}.curveFill(0.2, 0.7)),
              (PaletteColor{0.30, 0.84, 1.0, 0.7}));
}

TEST(ThemePalette, BandColorsRepeatEveryEightEntries) {
    EXPECT_EQ(bandColor(0), (PaletteColor{0.25, 0.85, 0.95, 1}));
    EXPECT_EQ(bandColor(8), bandColor(0));
    EXPECT_EQ(bandColor(13), (PaletteColor{0.98, 0.84, 0.30, 1}));
    EXPECT_EQ(bandColor(7), (PaletteColor{0.88, 0.48, 0.96, 1}));
}
