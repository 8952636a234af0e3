/*
 * Pins the colours of ThemePalette for its three inputs: the system colour scheme, the app's theme
 * mode and the reduce-transparency flag. Most tests build small palettes on the spot and compare a
 * few members with fixed values. Those that must cover the whole palette go through everyMember,
 * which turns each colour member into a name and a reader, so rules can be checked in a loop. The
 * last test pairs that list with a table of expected values by position, so the two must keep the
 * same order.
 */
#include "TavrixUI/Common/Model/ThemePalette.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace tavrix;

namespace {

// The reader is a std::function so that plain members and those with bound arguments fit in one
// list. It takes the palette at call time, so one entry serves every combination of inputs.
struct Member {
    std::string name;
    std::function<PaletteColor(const ThemePalette&)> read;
};

// Every colour member, the parameterised ones at distinct opacities so a swap shows.
std::vector<Member> everyMember() {
    using P = ThemePalette;
    // Wraps a pointer to a const member function without parameters. The pointer is copied into
    // the inner lambda, so the reader stays valid after this helper is gone.
    auto m = [](std::string name, PaletteColor (P::*f)() const) {
        return Member{std::move(name), [f](const P& p) { return (p.*f)(); }};
    };
    // A new entry needs a row at the same position in the value table of the last test, and that
    // row must be worked out from the arguments bound here. For example, ink(0.3, 0.6) is expected
    // as white at 0.3 in dark and black at 0.6 in light.
    return {
        m("primaryInk", &P::primaryInk), m("labelInk", &P::labelInk), m("secondaryInk", &P::secondaryInk),
        m("mutedInk", &P::mutedInk), m("faintInk", &P::faintInk),
        {"adaptiveInk", [](const P& p) { return p.adaptiveInk(0.1, 0.2, 0.3); }}, m("headingInk", &P::headingInk),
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
// Values for the palette's third argument, reduce transparency off and on.
constexpr bool rtValues[] = {false, true};

} // namespace

TEST(ThemePalette, SystemFollowsTheSchemeWhileDarkLightAndGraphiteIgnoreIt) {
    for (const Member& member : everyMember()) {
        for (bool rt : rtValues) {
            for (ColorScheme scheme : schemes) {
                // The mode that the system setting has to act like under this scheme.
                const AppThemeMode expected = scheme == ColorScheme::dark ? AppThemeMode::dark : AppThemeMode::light;
                // The reference palette has a light scheme even when dark is expected. That is
                // sound because the inner loop shows that a fixed mode gives the same colour under
                // either scheme.
                EXPECT_EQ(member.read({scheme, AppThemeMode::system, rt}),
                          member.read({ColorScheme::light, expected, rt}))
                    << member.name;
                // The dark scheme serves as the reference, so the pass with the light scheme does
                // the real comparison and the other compares equal inputs.
                for (AppThemeMode fixed : {AppThemeMode::dark, AppThemeMode::light, AppThemeMode::graphite})
                    EXPECT_EQ(member.read({scheme, fixed, rt}), member.read({ColorScheme::dark, fixed, rt}))
                        << member.name;
            }
        }
    }
}

TEST(ThemePalette, GraphiteHasItsOwnValuesEvenOnALightScheme) {
    // A light scheme is the harder case: a member that looked at the scheme instead of the mode
    // would return its light value here.
    const ThemePalette graphite{ColorScheme::light, AppThemeMode::graphite, false};
    EXPECT_EQ(graphite.primaryInk(), PaletteColor::white(0.96));
    // Close to the dark accent but not equal to it: dark has 0.26 and 0.80 for red and green,
    // graphite 0.30 and 0.84.
    EXPECT_EQ(graphite.accentBlue(), (PaletteColor{0.30, 0.84, 1.0, 1}));
    EXPECT_EQ(graphite.panelFill(), (PaletteColor{0.086, 0.092, 0.106, 0.96}));
    EXPECT_EQ(graphite.readoutPillFill(), (PaletteColor{0.06, 0.065, 0.075, 0.95}));
    EXPECT_FALSE(graphite.isLightAppearance());
    // Members without a graphite value of their own take the dark one.
    EXPECT_EQ(graphite.warningInk(), (PaletteColor{1.0, 0.88, 0.64, 1}));
    EXPECT_EQ(graphite.faintStroke(), PaletteColor::white(0.28));
}

TEST(ThemePalette, WindowFillIsClearInDarkAndLightUntilReduceTransparencyAndOpaqueInGraphite) {
    // Shared by both graphite rows, since the flag must make no difference to a fill that is
    // already opaque.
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
    // The scheme stays dark even for the light rows; with a fixed mode it has no say. The extra
    // parentheses keep the commas of the braced initialiser from splitting the macro's arguments.
    for (const Row& r : rows)
        EXPECT_EQ((ThemePalette{ColorScheme::dark, r.mode, r.rt}.windowFill()), r.expected)
            << json::toRaw(r.mode) << " rt " << r.rt;
}

TEST(ThemePalette, InGraphiteReduceTransparencyChangesOnlyPanelFillAndPanelStroke) {
    const ThemePalette off{ColorScheme::dark, AppThemeMode::graphite, false};
    const ThemePalette on{ColorScheme::dark, AppThemeMode::graphite, true};
    for (const Member& member : everyMember()) {
        // These two are left out of the equality check and get their exact values below: the panel
        // fill goes from 0.96 to fully opaque, its stroke from 0.11 to 0.17.
        if (member.name == "panelFill" || member.name == "panelStroke") continue;
        EXPECT_EQ(member.read(off), member.read(on)) << member.name;
    }
    EXPECT_DOUBLE_EQ(off.panelFill().alpha, 0.96);
    EXPECT_DOUBLE_EQ(on.panelFill().alpha, 1.0);
    EXPECT_DOUBLE_EQ(off.panelStroke().alpha, 0.11);
    EXPECT_DOUBLE_EQ(on.panelStroke().alpha, 0.17);
    // In graphite these two stay slightly see-through with the flag on, whereas in dark and light
    // the same members become opaque, as the value table shows.
    EXPECT_DOUBLE_EQ(on.warningFill().alpha, 0.96);
    EXPECT_DOUBLE_EQ(on.deviceSelectorFill().alpha, 0.96);
}

TEST(ThemePalette, ReduceTransparencyRaisesControlStrokeInDarkAndLight) {
    struct Row {
        AppThemeMode mode;
        PaletteColor off, on;
    };
    // The stroke gains 0.04 in opacity in both modes and keeps its colour, white on dark and black
    // on light. Graphite has no row because its stroke stays at 0.14.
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
    // Runs all 4 x 2 x 2 combinations. The expected value leaves out the scheme, so a result that
    // varied with it would fail in one of the two passes.
    for (AppThemeMode mode : {AppThemeMode::system, AppThemeMode::light, AppThemeMode::dark, AppThemeMode::graphite})
        for (bool rt : rtValues)
            for (ColorScheme scheme : schemes)
                EXPECT_EQ((ThemePalette{scheme, mode, rt}.usesGlassMaterial()), !rt && mode != AppThemeMode::graphite)
                    << json::toRaw(mode) << " rt " << rt;
}

TEST(ThemePalette, InkTakesTheDarkOpacityFirstAndCurveFillTheLightOneFirst) {
    // System mode lets the scheme alone pick between the dark and the light branch.
    const ThemePalette dark{ColorScheme::dark, AppThemeMode::system, false};
    const ThemePalette light{ColorScheme::light, AppThemeMode::system, false};
    // The two functions order their opacities in opposite ways, so swapping arguments compiles but
    // gives the wrong strength. ink(0.3, 0.6) uses 0.3 in dark, while curveFill(0.2, 0.7) uses 0.7
    // there and 0.2 in light.
    EXPECT_EQ(dark.ink(0.3, 0.6), PaletteColor::white(0.3));
    EXPECT_EQ(light.ink(0.3, 0.6), PaletteColor::black(0.6));
    EXPECT_EQ(dark.curveFill(0.2, 0.7), (PaletteColor{0.26, 0.80, 1.0, 0.7}));
    EXPECT_EQ(light.curveFill(0.2, 0.7), (PaletteColor{0.04, 0.44, 0.88, 0.2}));
    // Graphite takes the dark opacity, 0.7, although the scheme is light, and combines it with its
    // own blue.
    EXPECT_EQ((ThemePalette{ColorScheme::light, AppThemeMode::graphite, false}.curveFill(0.2, 0.7)),
              (PaletteColor{0.30, 0.84, 1.0, 0.7}));
}

TEST(ThemePalette, BandColorsRepeatEveryEightEntries) {
    EXPECT_EQ(bandColor(0), (PaletteColor{0.25, 0.85, 0.95, 1}));
    EXPECT_EQ(bandColor(8), bandColor(0));
    // 13 wraps to entry 5, as 13 - 8 = 5; index 7 is the last one before the colours repeat.
    EXPECT_EQ(bandColor(13), (PaletteColor{0.98, 0.84, 0.30, 1}));
    EXPECT_EQ(bandColor(7), (PaletteColor{0.88, 0.48, 0.96, 1}));
}

TEST(ThemePalette, EveryMemberHasItsValueInEveryClassWithAndWithoutReduceTransparency) {
    // W and B shorten the factories that take an opacity: W(.96) is white at 0.96 and W(1) is
    // opaque white.
    constexpr auto W = PaletteColor::white;
    constexpr auto B = PaletteColor::black;
    // Alpha defaults to 1, so a three-number entry in the table is an opaque colour.
    const auto C = [](double r, double g, double b, double a = 1) { return PaletteColor{r, g, b, a}; };
    // One expected colour for each mode without and with reduce transparency; the RT columns have
    // the flag on. The field order must match the order of the values in each row, as the rows are
    // filled by position.
    struct Row {
        const char* member;
        PaletteColor graphite, graphiteRT, dark, darkRT, light, lightRT;
    };
    // Equal neighbours mean that the flag has no effect on that member in that mode. Where it
    // does, a translucent colour often turns into a different opaque one and not the same one at
    // full alpha: the dark panelFill goes from white at 0.068 to (0.155, 0.163, 0.18). curveStroke
    // is read with 0.45, yet its light value is opaque, so the light branch ignores the opacity.
    const Row rows[] = {
        {"primaryInk", W(.96), W(.96), W(.95), W(.95), C(.09, .11, .15, .92), C(.09, .11, .15, .92)},
        {"labelInk", W(.92), W(.92), W(.90), W(.90), C(.10, .12, .17, .84), C(.10, .12, .17, .84)},
        {"secondaryInk", W(.78), W(.78), W(.78), W(.78), C(.11, .14, .19, .74), C(.11, .14, .19, .74)},
        {"mutedInk", W(.72), W(.72), W(.70), W(.70), C(.13, .16, .22, .68), C(.13, .16, .22, .68)},
        {"faintInk", W(.56), W(.56), W(.54), W(.54), C(.15, .18, .24, .54), C(.15, .18, .24, .54)},
        {"adaptiveInk", W(1), W(1), W(1), W(1), C(.1, .2, .3), C(.1, .2, .3)},
        {"headingInk", W(1), W(1), W(1), W(1), C(.06, .075, .105), C(.06, .075, .105)},
        {"onHighlightInk", C(.06, .07, .10), C(.06, .07, .10), C(.06, .07, .10), C(.06, .07, .10), W(1), W(1)},
        {"onAccentForeground", B(.9), B(.9), B(.9), B(.9), W(1), W(1)},
        {"ink", W(.3), W(.3), W(.3), W(.3), B(.6), B(.6)},
        {"faintStroke", W(.28), W(.28), W(.28), W(.28), B(.28), B(.28)},
        {"windowFill", C(.039, .043, .055), C(.039, .043, .055), PaletteColor::clear(), C(.102, .108, .124),
         PaletteColor::clear(), C(.948, .955, .968)},
        {"panelFill", C(.086, .092, .106, .96), C(.086, .092, .106), W(.068), C(.155, .163, .18), W(.74), W(1)},
        {"selectedPanelFill", C(.132, .141, .162), C(.132, .141, .162), W(.115), C(.208, .218, .24), W(.9),
         C(.925, .956, 1.0)},
        {"panelStroke", W(.11), W(.17), W(.11), W(.16), B(.11), B(.15)},
        {"raisedFill", C(.135, .143, .162), C(.135, .143, .162), W(.11), C(.218, .228, .252), W(.84),
         C(.895, .908, .93)},
        {"controlFill", C(.108, .115, .132), C(.108, .115, .132), W(.082), C(.18, .189, .208), B(.058),
         C(.92, .93, .948)},
        {"controlStroke", W(.14), W(.14), W(.15), W(.19), B(.13), B(.17)},
        {"trackGroove", W(.15), W(.15), W(.15), W(.20), B(.14), B(.18)},
        {"deviceSelectorFill", C(.17, .13, .04, .96), C(.17, .13, .04, .96), C(.21, .16, .05, .88), C(.21, .16, .05),
         C(.99, .95, .82, .94), C(.99, .95, .82)},
        {"accentBlue", C(.30, .84, 1.0), C(.30, .84, 1.0), C(.26, .80, 1.0), C(.26, .80, 1.0), C(0, .42, .88),
         C(0, .42, .88)},
        {"accentCyan", C(.22, .90, .96), C(.22, .90, .96), C(.20, .86, .95), C(.20, .86, .95), C(0, .56, .72),
         C(0, .56, .72)},
        {"accentGreen", C(.24, .88, .52), C(.24, .88, .52), C(.24, .86, .48), C(.24, .86, .48), C(.05, .48, .21),
         C(.05, .48, .21)},
        {"accentOrange", C(1, .65, .20), C(1, .65, .20), C(1, .64, .18), C(1, .64, .18), C(.72, .33, 0),
         C(.72, .33, 0)},
        {"accentViolet", C(.82, .64, 1), C(.82, .64, 1), C(.80, .60, 1), C(.80, .60, 1), C(.43, .15, .74),
         C(.43, .15, .74)},
        {"warningFill", C(.17, .11, .045, .96), C(.17, .11, .045, .96), C(.21, .135, .055, .88), C(.21, .135, .055),
         C(.99, .94, .85, .92), C(.99, .94, .85)},
        {"warningStroke", C(1, .68, .24, .46), C(1, .68, .24, .46), C(1, .68, .24, .46), C(1, .68, .24, .46),
         C(.74, .40, .04, .42), C(.74, .40, .04, .42)},
        {"warningInk", C(1, .88, .64), C(1, .88, .64), C(1, .88, .64), C(1, .88, .64), C(.48, .22, 0), C(.48, .22, 0)},
        {"graphCanvasFill", C(.022, .025, .032), C(.022, .025, .032), C(.048, .058, .082, .8), C(.048, .058, .082),
         C(.968, .975, .988), C(.968, .975, .988)},
        {"graphCanvasFillDeep", C(.012, .014, .02), C(.012, .014, .02), C(.028, .035, .052, .88), C(.028, .035, .052),
         C(.924, .939, .964), C(.924, .939, .964)},
        {"graphCanvasBorder", W(.12), W(.12), W(.12), W(.12), B(.14), B(.14)},
        {"readoutPillFill", C(.06, .065, .075, .95), C(.06, .065, .075, .95), B(.78), B(.78), W(.94), W(.94)},
        {"spectrumFillStrong", C(.25, .72, 1, .25), C(.25, .72, 1, .25), C(.25, .72, 1, .25), C(.25, .72, 1, .25),
         C(0, .50, .86, .28), C(0, .50, .86, .28)},
        {"spectrumFillFaint", C(.20, .55, .95, .04), C(.20, .55, .95, .04), C(.20, .55, .95, .04),
         C(.20, .55, .95, .04), C(0, .44, .82, .03), C(0, .44, .82, .03)},
        {"spectrumStroke", C(.40, .80, 1, .38), C(.40, .80, 1, .38), C(.40, .80, 1, .38), C(.40, .80, 1, .38),
         C(0, .46, .84, .46), C(0, .46, .84, .46)},
        {"curveFill", C(.30, .84, 1, .7), C(.30, .84, 1, .7), C(.26, .80, 1, .7), C(.26, .80, 1, .7),
         C(.04, .44, .88, .2), C(.04, .44, .88, .2)},
        {"curveStroke", W(.45), W(.45), W(.45), W(.45), C(.04, .34, .78), C(.04, .34, .78)},
        {"overlayCurveStroke", C(.76, .56, 1, .75), C(.76, .56, 1, .75), C(.76, .56, 1, .75), C(.76, .56, 1, .75),
         C(.46, .18, .80, .76), C(.46, .18, .80, .76)},
    };
    const std::vector<Member> members = everyMember();
    // The loop indexes rows by the member count, so a mismatch must end the test before it reads
    // past the table.
    ASSERT_EQ(members.size(), std::size(rows)) << "one row per member";
    for (size_t i = 0; i < members.size(); ++i) {
        const Row& row = rows[i];
        // Ends the test at the first pair out of step; otherwise this row and those after it would
        // be compared with the wrong colours.
        ASSERT_EQ(members[i].name, row.member);
        const auto read = members[i].read;
        // Each fixed mode is read under one scheme only. The first test covers the other scheme
        // and the system mode, by requiring them to equal these results.
        EXPECT_EQ(read({ColorScheme::dark, AppThemeMode::graphite, false}), row.graphite) << row.member << " graphite";
        EXPECT_EQ(read({ColorScheme::dark, AppThemeMode::graphite, true}), row.graphiteRT) << row.member << " graphite RT";
        EXPECT_EQ(read({ColorScheme::dark, AppThemeMode::dark, false}), row.dark) << row.member << " dark";
        EXPECT_EQ(read({ColorScheme::dark, AppThemeMode::dark, true}), row.darkRT) << row.member << " dark RT";
        EXPECT_EQ(read({ColorScheme::light, AppThemeMode::light, false}), row.light) << row.member << " light";
        EXPECT_EQ(read({ColorScheme::light, AppThemeMode::light, true}), row.lightRT) << row.member << " light RT";
    }
}
