/*
 * Checks the sizes and positions of the program's windows: first frames, minimum sizes, the
 * correction of remembered frames, the target screen and the floating level. The functions take
 * plain values, so no window or display is needed. y grows upward, and a frame holds the content
 * only; the title bar lies above it and is given as a separate height. A remembered frame whose
 * centre is still on the visible screen is moved just far enough to fit, otherwise it is centred.
 */
#include "TavrixUI/Shell/Model/WindowGeometry.hpp"

#include <gtest/gtest.h>

using namespace tavrix;

TEST(EditorFrame, FirstOpeningOnALaptopScreenIsCentredAtItsDefaultSize) {
    const ScreenRect v{0, 0, 1440, 875};
    const WindowSize minimum = editorMinimumSize(v);
    EXPECT_EQ(minimum, (WindowSize{860, 580}));
    const ScreenRect f = fitEditorFrame(editorDefaultFrame(v), minimum, v);
    // Centred at 940 by 660: x = (1440 - 940) / 2 = 250 and y = (875 - 660) / 2 = 107.5.
    EXPECT_EQ(f, (ScreenRect{250, 107.5, 940, 660}));
}

TEST(EditorFrame, OnASmallScreenTheMinimumShrinksAndTheFrameStaysInside) {
    const ScreenRect v{0, 0, 800, 560};
    const WindowSize minimum = editorMinimumSize(v);
    // On this screen the minimum is the visible size less 32 and the largest frame the visible
    // size less 24: a width of 800 gives 768 and 776. The minimum stays below the limit, so the
    // two do not conflict.
    EXPECT_EQ(minimum, (WindowSize{768, 528}));
    const ScreenRect huge = fitEditorFrame({10, 10, 2000, 2000}, minimum, v);
    EXPECT_EQ(huge.width, 776);
    EXPECT_EQ(huge.height, 536);
    const ScreenRect f = fitEditorFrame(editorDefaultFrame(v), minimum, v);
    EXPECT_LE(f.width, 776);
    EXPECT_LE(f.height, 536);
    EXPECT_GE(f.x, 8);
    EXPECT_LE(f.maxX(), 792);
}

TEST(EditorFrame, ARememberedFrameIsClampedWithMarginsOrCentredWhenItsScreenIsGone) {
    const ScreenRect v{0, 0, 1440, 875};
    const WindowSize minimum = editorMinimumSize(v);
    // Centre inside: kept, pulled 8 points in from the right edge.
    EXPECT_EQ(fitEditorFrame({600, 100, 900, 600}, minimum, v), (ScreenRect{532, 100, 900, 600}));
    // Remembered on a disconnected screen to the right.
    EXPECT_EQ(fitEditorFrame({2000, 100, 900, 600}, minimum, v), (ScreenRect{270, 137.5, 900, 600}));
}

TEST(WindowFrames, EachWindowHasItsFirstFrameAndMinimum) {
    const ScreenRect v{0, 0, 1440, 875};
    EXPECT_EQ(defaultFrame(UIWindowKind::settings, v, {}), (ScreenRect{398, 155.5, 644, 564}));
    EXPECT_EQ(minimumSize(UIWindowKind::settings, v), (WindowSize{600, 500}));
    EXPECT_EQ(minimumSize(UIWindowKind::diagnostics, v), (WindowSize{560, 460}));
    EXPECT_FALSE(minimumSize(UIWindowKind::about, v));
    EXPECT_FALSE(minimumSize(UIWindowKind::onboarding, v));
    const ScreenRect about = defaultFrame(UIWindowKind::about, v, {200, 1000});
    // The content's 200 by 1000 is out of range both ways: the width rises to 396, and the height
    // is cut to 875 - 80 = 795.
    EXPECT_EQ(about.width, 396);
    EXPECT_EQ(about.height, 795);
    // A given point becomes the origin in place of centring, and the content height of 100 is
    // raised to 440.
    EXPECT_EQ(defaultFrame(UIWindowKind::onboarding, v, {600, 100}, ScreenPoint{30, 40}), (ScreenRect{30, 40, 600, 440}));
    const ScreenRect diagnostics = defaultFrame(UIWindowKind::diagnostics, v, {100, 100});
    EXPECT_EQ(diagnostics.width, 576);
    EXPECT_EQ(diagnostics.height, 480);
}

TEST(WindowFrames, AWindowWhoseCentreLeftTheScreenIsCentredAtItsSize) {
    const ScreenRect v{0, 0, 1440, 875};
    EXPECT_EQ(keptOnScreen({100, 100, 400, 300}, v), (ScreenRect{100, 100, 400, 300}));
    // The centre, 1300 + 200 = 1500, is past 1440, so the frame is centred: x = (1440 - 400) / 2 =
    // 520.
    EXPECT_EQ(keptOnScreen({1300, 100, 400, 300}, v), (ScreenRect{520, 287.5, 400, 300}));
}

TEST(WindowFrames, TheTargetScreenIsTheOneUnderTheMouseThenThePanelsThenTheMain) {
    ScreenSet s;
    s.screens = {{{0, 0, 1440, 900}, {0, 0, 1440, 875}}, {{1440, 0, 1920, 1080}, {1440, 0, 1920, 1055}}};
    s.mainIndex = 0;
    s.mouseLocation = {2000, 500};
    EXPECT_EQ(preferredWindowVisibleFrame(s, nullptr), s.screens[1].visibleFrame);
    // Off both screens, so the second argument decides, and the main screen once that is null.
    s.mouseLocation = {-5, -5};
    EXPECT_EQ(preferredWindowVisibleFrame(s, &s.screens[1]), s.screens[1].visibleFrame);
    EXPECT_EQ(preferredWindowVisibleFrame(s, nullptr), s.screens[0].visibleFrame);
    EXPECT_EQ(preferredWindowVisibleFrame(ScreenSet{}, nullptr), (ScreenRect{40, 40, 1280, 800}));
}

TEST(WindowLevel, OnboardingAlwaysFloatsAndTheRestOnlyBesideAVisiblePinnedEditor) {
    EXPECT_TRUE(isFloatingLevel(UIWindowKind::onboarding, false));
    EXPECT_FALSE(isFloatingLevel(UIWindowKind::settings, false));
    EXPECT_TRUE(isFloatingLevel(UIWindowKind::settings, true));
    EXPECT_TRUE(isFloatingLevel(UIWindowKind::about, true));
}

TEST(WindowFrames, ARestoredFrameKeepsItsWholeTitleBarOnTheVisibleScreen) {
    const ScreenRect v{0, 0, 1600, 975};
    const double bar = 28;
    struct Case {
        const char* name;
        // The content's top may reach 975 - 28 = 947, so y is at most 947 - 564 = 383. Sideways
        // the bar must lie between 0 and 1600, which gives x = 1600 - 644 = 956 at the right; the
        // 8-point margin of the editor's fit does not apply here.
        ScreenRect saved, expected;
    };
    const Case cases[] = {
        {"moved up past the top edge, centre still inside", {300, 431, 644, 564}, {300, 383, 644, 564}},
        {"its content's top at the edge, the bar above it", {300, 411, 644, 564}, {300, 383, 644, 564}},
        {"the bar's top exactly at the edge", {300, 383, 644, 564}, {300, 383, 644, 564}},
        {"well inside", {300, 100, 644, 564}, {300, 100, 644, 564}},
        {"its bar off the left edge", {-120, 100, 644, 564}, {0, 100, 644, 564}},
        {"its bar off the right edge", {1100, 100, 644, 564}, {956, 100, 644, 564}},
        {"centre gone above: centred", {300, 900, 644, 564}, {478, 205.5, 644, 564}},
    };
    for (const Case& c : cases) EXPECT_EQ(keptOnScreen(c.saved, v, bar), c.expected) << c.name;
    // Wider than the screen: the bar's left end, with the close button's side, is what stays.
    EXPECT_EQ(withTitleBarInside({-300, 100, 1800, 400}, v, bar), (ScreenRect{0, 100, 1800, 400}));
    // Taller than room for the bar: the bar wins over the frame's bottom.
    EXPECT_EQ(withTitleBarInside({0, 0, 800, 975}, v, bar), (ScreenRect{0, -28, 800, 975}));
}

TEST(EditorFrame, TheFitKeepsTheTitleBarOnTheScreenNotOnlyTheContent) {
    const WindowSize minimum{860, 580};
    const double bar = 28;
    // The 8-point margin alone leaves the content's top 8 below the edge and the bar 20 above it.
    const ScreenRect laptop{0, 0, 1440, 875};
    // Without a bar the top stops at 875 - 8 = 867, so y is 207. With the bar of 28 it stops at
    // 847, and y is 187.
    EXPECT_EQ(fitEditorFrame({100, 400, 940, 660}, minimum, laptop), (ScreenRect{100, 207, 940, 660}));
    EXPECT_EQ(fitEditorFrame({100, 400, 940, 660}, minimum, laptop, bar), (ScreenRect{100, 187, 940, 660}));
    // A short screen: the frame is the screen less 24, so the bar leaves it 4 below the bottom.
    const ScreenRect shortScreen{0, 25, 1440, 700};
    // The height becomes 700 - 24 = 676, and the bar holds the top at 725 - 28 = 697, so y = 21.
    EXPECT_EQ(fitEditorFrame({100, 300, 940, 700}, minimum, shortScreen, bar), (ScreenRect{100, 21, 940, 676}));
    // Centred after its screen went away, then the bar checked as well.
    EXPECT_EQ(fitEditorFrame({3000, 300, 940, 660}, minimum, laptop, bar), (ScreenRect{250, 107.5, 940, 660}));
}
