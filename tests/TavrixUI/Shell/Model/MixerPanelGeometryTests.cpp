/*
 * Checks where the mixer panel goes, how large it is, which screen it uses and when it must be
 * fitted again. Coordinates grow upward: a frame's top is y plus height, and the menu bar lies
 * above the visible frame. Frames are worked out from plain screen values, and MixerRefitState
 * joins repeated requests into one queued pass.
 */
#include "TavrixUI/Shell/Model/MixerPanelGeometry.hpp"

#include <gtest/gtest.h>

using namespace tavrix;

namespace {

ScreenSet oneScreen(ScreenRect visible, double menuBar = 25) {
    ScreenSet s;
    s.screens.push_back({{visible.x, visible.y, visible.width, visible.height + menuBar}, visible});
    s.mainIndex = 0;
    // Far off the screen, so that the mouse does not point at it.
    s.mouseLocation = {-1000, -1000};
    return s;
}

} // namespace

TEST(MixerPanelFrame, IsPlacedUnderTheAnchorInsideTheVisibleFrame) {
    struct Case {
        const char* name;
        ScreenRect visible;
        PanelSize content;
        // An empty anchor puts the right edge 12 inside: x = 1440 - 12 - 428 = 1000. Otherwise the
        // panel is centred under the anchor and kept 8 from the sides: a middle of 1414 gives x =
        // 1200, cut to 1440 - 8 - 428 = 1004. The top is 6 below the visible edge either way, so y
        // = 875 - 6 - 600 = 269.
        IPCAnchorRect anchor;
        ScreenRect expected;
    };
    const ScreenRect laptop{0, 0, 1440, 875};
    const Case cases[] = {
        {"zero anchor: under the top right", laptop, {428, 600}, {}, {1000, 269, 428, 600}},
        {"centred under the anchor, clamped 8 from the right", laptop, {428, 600}, {1400, 877, 28, 22}, {1004, 269, 428, 600}},
        {"anchor near the bottom: the top edge ignores it", laptop, {428, 600}, {600, 100, 28, 22}, {400, 269, 428, 600}},
        {"narrow screen: 16 narrower, 8 from the left", {0, 0, 300, 700}, {428, 600}, {}, {8, 94, 284, 600}},
        {"low screen: 16 lower", {0, 0, 1440, 500}, {428, 600}, {}, {1000, 10, 428, 484}},
        {"tiny content grows to 300 by 140", laptop, {100, 50}, {}, {1128, 729, 300, 140}},
        {"halves round away from zero", laptop, {428, 600}, {600.5, 877, 28, 22}, {401, 269, 428, 600}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(mixerPanelFrame(c.content, c.anchor, oneScreen(c.visible)), c.expected) << c.name;
}

TEST(MixerPanelFrame, WithoutScreensIsComputedInAFixedRectangle) {
    const ScreenRect f = mixerPanelFrame({428, 600}, {}, ScreenSet{});
    // Visible frame (20, 20, 1280, 800): top 814, right edge 12 inside.
    EXPECT_EQ(f, (ScreenRect{860, 214, 428, 600}));
}

TEST(MixerPanelSize, WidthFollowsTheModeAndAnUnlaidContentFallsBackToTheFrameHeight) {
    EXPECT_EQ(mixerPanelSize(PopoverLayoutMode::compact, 612, 0), (PanelSize{344, 612}));
    EXPECT_EQ(mixerPanelSize(PopoverLayoutMode::expanded, 81, 0), (PanelSize{428, 81}));
    // 81 is taken as a real height, but 80 counts as not laid out. The frame's 100 is too low in
    // turn, so the result is 240.
    EXPECT_EQ(mixerPanelSize(PopoverLayoutMode::expanded, 80, 100), (PanelSize{428, 240}));
    EXPECT_EQ(mixerPanelSize(PopoverLayoutMode::expanded, 0, 500), (PanelSize{428, 500}));
}

TEST(ScreenForAnchor, PrefersTheScreenOfTheAnchorThenTheMouseThenTheMain) {
    ScreenSet s;
    s.screens = {{{0, 0, 1440, 900}, {0, 0, 1440, 875}}, {{1440, 0, 1920, 1080}, {1440, 0, 1920, 1055}}};
    s.mainIndex = 0;
    s.mouseLocation = {2000, 500};
    // y 1058 lies above the visible top of 1055, so the match must use the full frame, menu bar
    // included.
    EXPECT_EQ(screenForAnchor(s, {1600, 1058, 28, 22}), &s.screens[1]);
    EXPECT_EQ(screenForAnchor(s, {100, 877, 28, 22}), &s.screens[0]);
    // A point-sized anchor says nothing: the mouse decides.
    EXPECT_EQ(screenForAnchor(s, {100, 877, 1, 1}), &s.screens[1]);
    s.mouseLocation = {5000, 5000};
    EXPECT_EQ(screenForAnchor(s, {}), &s.screens[0]);
    s.mainIndex = 1;
    EXPECT_EQ(screenForAnchor(s, {9000, 9000, 28, 22}), &s.screens[1]);
    EXPECT_EQ(screenForAnchor(ScreenSet{}, {}), nullptr);
}

TEST(MixerRefitState, ManyRequestsInOneTurnQueueOneRefitAndHiddenPanelsQueueNone) {
    MixerRefitState state;
    EXPECT_FALSE(state.requestRefit(false));
    EXPECT_TRUE(state.needsRefit);
    int queued = 0;
    // needsRefit is already true from the hidden request, yet the first visible one still queues:
    // being queued is tracked apart from being needed.
    for (int i = 0; i < 5; ++i) queued += state.requestRefit(true) ? 1 : 0;
    EXPECT_EQ(queued, 1);
    state.beginQueuedRefit();
    state.didSize(PopoverLayoutMode::compact);
    EXPECT_FALSE(state.needsRefit);
    EXPECT_TRUE(state.requestRefit(true));
}

TEST(MixerRefitState, AModeSwitchOrAPendingChangeFixesTheWidthOnTheNextShowing) {
    MixerRefitState state;
    // No size has been recorded yet, so the width counts as wrong.
    EXPECT_TRUE(state.needsWidthFix(PopoverLayoutMode::expanded));
    state.didSize(PopoverLayoutMode::expanded);
    EXPECT_FALSE(state.needsWidthFix(PopoverLayoutMode::expanded));
    EXPECT_TRUE(state.needsWidthFix(PopoverLayoutMode::compact));
    state.requestRefit(false);
    EXPECT_TRUE(state.needsWidthFix(PopoverLayoutMode::expanded));
}
