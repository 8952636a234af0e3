/*
 * Compares the colours handed to the toolkit's controls with worked-out values for the dark,
 * graphite and light looks. Translucent inks and borders are expected already blended into opaque
 * colours, with an alpha of 1. The table fixes the values, and two closing comparisons tie the
 * system theme to the dark and light ones.
 */
#include "TavrixUI/Shell/Model/SurfaceTheme.hpp"

#include <gtest/gtest.h>

using namespace tavrix;

namespace {

// Blending leaves rounding errors, so channels are compared within 1e-9 and not exactly.
void expectNear(const PaletteColor& got, const PaletteColor& want, const char* what) {
    EXPECT_NEAR(got.red, want.red, 1e-9) << what;
    EXPECT_NEAR(got.green, want.green, 1e-9) << what;
    EXPECT_NEAR(got.blue, want.blue, 1e-9) << what;
    EXPECT_NEAR(got.alpha, want.alpha, 1e-9) << what;
}

} // namespace

TEST(ControlColors, TheToolkitsControlsTakeTheThemesOpaqueColoursInEachAppearance) {
    struct Case {
        const char* name;
        AppThemeMode theme;
        // Matters to the system theme: graphite stays dark with false here, and light stays light
        // with true further down.
        bool systemIsDark;
        // Filled by position, so the rows depend on the field order of ControlColors. Each ink is
        // blended over the surface it lies on: the dark theme's disabled text is white at 0.54
        // over window, 0.54 + 0.46 × 0.102 = 0.58692, while its placeholder text lies over base,
        // 0.54 + 0.46 × 0.18 = 0.6228.
        ControlColors expected;
    };
    // Inks over the window: white at 0.95 over (0.102, 0.108, 0.124) is 0.95 + 0.05 × 0.102.
    const Case cases[] = {
        {"dark",
         AppThemeMode::dark,
         false,
         {{0.102, 0.108, 0.124, 1},
          {0.9551, 0.9554, 0.9562, 1},
          {0.58692, 0.58968, 0.59704, 1},
          {0.6228, 0.62694, 0.63568, 1},
          {0.18, 0.189, 0.208, 1},
          {0.155, 0.163, 0.18, 1},
          {0.218, 0.228, 0.252, 1},
          {0.27262, 0.27748, 0.29044, 1},
          {0.26, 0.80, 1.0, 1},
          {0.026, 0.08, 0.1, 1},
          {0.218, 0.228, 0.252, 1}}},
        {"graphite ignores a light system",
         AppThemeMode::graphite,
         false,
         {{0.039, 0.043, 0.055, 1},
          {0.96156, 0.96172, 0.9622, 1},
          {0.57716, 0.57892, 0.5842, 1},
          {0.60752, 0.6106, 0.61808, 1},
          {0.108, 0.115, 0.132, 1},
          {0.086, 0.092, 0.106, 1},
          {0.135, 0.143, 0.162, 1},
          {0.17354, 0.17698, 0.1873, 1},
          {0.30, 0.84, 1.0, 1},
          {0.03, 0.084, 0.1, 1},
          {0.135, 0.143, 0.162, 1}}},
        {"system on a light desktop",
         AppThemeMode::system,
         false,
         {{0.948, 0.955, 0.968, 1},
          {0.15864, 0.1776, 0.21544, 1},
          {0.51708, 0.5365, 0.57488, 1},
          {0.5042, 0.5250, 0.56568, 1},
          {0.92, 0.93, 0.948, 1},
          {1, 1, 1, 1},
          {0.895, 0.908, 0.93, 1},
          {0.78684, 0.79265, 0.80344, 1},
          {0.0, 0.42, 0.88, 1},
          {1, 1, 1, 1},
          {0.895, 0.908, 0.93, 1}}},
    };
    for (const Case& c : cases) {
        const ControlColors got = controlColors(c.theme, c.systemIsDark);
        // Pointers to members let one loop check the fields and name the one that differs. A field
        // left out here would go unchecked against the table.
        const std::pair<PaletteColor ControlColors::*, const char*> members[] = {
            {&ControlColors::window, "window"},
            {&ControlColors::text, "text"},
            {&ControlColors::disabledText, "disabled text"},
            {&ControlColors::placeholderText, "placeholder"},
            {&ControlColors::base, "base"},
            {&ControlColors::alternateBase, "alternate base"},
            {&ControlColors::button, "button"},
            {&ControlColors::border, "border"},
            {&ControlColors::highlight, "highlight"},
            {&ControlColors::highlightedText, "highlighted text"},
            {&ControlColors::toolTip, "tool tip"},
        };
        for (const auto& [member, what] : members) {
            SCOPED_TRACE(c.name);
            expectNear(got.*member, c.expected.*member, what);
        }
    }
    // The system theme on a dark desktop is the dark theme's.
    EXPECT_EQ(controlColors(AppThemeMode::system, true), controlColors(AppThemeMode::dark, false));
    EXPECT_EQ(controlColors(AppThemeMode::light, true), controlColors(AppThemeMode::system, false));
}
