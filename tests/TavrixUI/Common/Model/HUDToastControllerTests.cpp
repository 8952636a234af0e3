/*
 * Drives the toast controller through its life: building a panel at the first toast, placing it,
 * hiding it after a delay and a fade, and releasing it some time later. The controller gets a
 * factory for fake panels and a function that returns the current screens, and its timers follow a
 * manual clock, so each test shows a toast, advances time and reads the panel's frames, alpha and
 * counters. Further tests check the frame calculation and the derived look of the volume display
 * without a controller.
 */
#include "TavrixUI/Common/Model/FakeToastPanel.hpp"
#include "TavrixUI/Common/Model/StandardColors.hpp"
#include "TavrixUI/Common/Model/HUDToastController.hpp"

#include "Platform/Dispatch/ManualDispatch.hpp"

#include <gtest/gtest.h>

#include <cmath>

using namespace tavrix;
using test::FakeToastPanels;

namespace {

ScreenInfo screen(double x, double y, double w, double h, double menuBar = 24) {
    // The visible frame keeps its origin and loses height, so with y growing upwards the menu bar
    // is cut off the top: 900 high leaves a visible top at 876.
    return {{x, y, w, h}, {x, y, w, h - menuBar}};
}

class HUDToastControllerTest : public ::testing::Test {
protected:
    HUDToastControllerTest() {
        set.screens = {screen(0, 0, 1440, 900)};
        set.mouseLocation = {700, 450};
        hud.onHidden = [this] { ++hidden; };
    }

    // Valid only while a panel exists. The fake clears the pointer when it is destroyed, so after
    // a release or tearDown tests must ask hud.panel() instead.
    test::Panel& panel() { return *log->current; }

    HUDVolumeRequest volume(float level, bool muted = false, std::string name = "Speakers") {
        HUDVolumeRequest r;
        r.reading.level = level;
        r.reading.muted = muted;
        r.reading.deviceName = std::move(name);
        r.reading.deviceSymbol = "hifispeaker.fill";
        r.fallbackDeviceName = "Output";
        r.silenceLabel = "Silence";
        return r;
    }

    // std::get throws if a message is being shown, so a toast of the wrong kind fails the test
    // instead of being misread.
    const HUDToastContent::Volume& shownVolume() const {
        return std::get<HUDToastContent::Volume>(hud.state().content().value);
    }

    // Declared before hud, so the clock exists when the controller is built and is destroyed after
    // it.
    dispatch::ManualDispatch manual;
    std::shared_ptr<FakeToastPanels> log = std::make_shared<FakeToastPanels>();
    ScreenSet set;
    // The screens are read through the function at the time of the call, so a test can change set
    // between two toasts. Both log and set must be declared above for this initialiser to use
    // them.
    HUDToastController hud{test::fakeToastPanels(log), [this] { return set; }};
    int hidden = 0;
};

} // namespace

TEST_F(HUDToastControllerTest, NoWindowExistsBeforeTheFirstToast) {
    EXPECT_EQ(log->built, 0);
    EXPECT_FALSE(hud.isVisible());
    // Theme changes without a panel must land in the state alone, where a later panel can pick
    // them up, and must not build one.
    hud.applyThemeMode(AppThemeMode::dark);
    hud.refreshAppearance();
    EXPECT_EQ(log->built, 0);
    EXPECT_EQ(hud.state().themeMode(), AppThemeMode::dark);
    EXPECT_EQ(hud.state().appearanceRevision(), 1u);
}

TEST_F(HUDToastControllerTest, TwoVolumeHUDsHalfASecondApartKeepOneFrameAndHideAfterTheSecond) {
    hud.showVolume(volume(0.4f));
    ASSERT_TRUE(hud.isVisible());
    const ScreenRect first = panel().frame();
    EXPECT_EQ(first.width, 310) << "the volume minimum width";
    manual.advance(0.5);
    // A larger natural size would change the frame if the panel were measured and placed again, so
    // the unchanged frame count below means something.
    log->fitting = {0, 0, 400, 60};
    hud.showVolume(volume(0.6f));
    EXPECT_EQ(panel().frames.size(), 1u) << "a volume HUD over a visible one is not re-placed";
    EXPECT_FLOAT_EQ(shownVolume().level, 0.6f);
    // The delay counts from the second toast. Had the first one's timer survived, the fade would
    // already have started half a second earlier.
    manual.advance(HUDToast::volumeSeconds - 0.01);
    EXPECT_EQ(panel().alpha(), 1.0);
    manual.advance(0.01 + HUDToastController::fadeOutSeconds);
    EXPECT_FALSE(hud.isVisible());
    EXPECT_EQ(hidden, 1);
    EXPECT_EQ(log->built, 1);
}

TEST_F(HUDToastControllerTest, AMessageOverAVolumeHUDIsMeasuredAgainAndCentredAndHidesLater) {
    hud.showVolume(volume(0.4f));
    manual.advance(0.3);
    log->fitting = {0, 0, 120, 30};
    hud.showMessage("speaker.wave.2", "Muted", HUDTintName::red);
    // The first frame came from the volume toast. A change of kind forces a new one, since the two
    // kinds have different minimum widths.
    ASSERT_EQ(panel().frames.size(), 2u);
    const ScreenRect f = panel().frame();
    EXPECT_EQ(f.width, 180) << "the message minimum width";
    EXPECT_EQ(f.height, 46) << "the minimum height";
    EXPECT_DOUBLE_EQ(f.midX(), 720);
    // The visible top is 900 - 24 = 876 and the toast's top edge lies 28 below it, at 848.
    EXPECT_DOUBLE_EQ(f.maxY(), 876 - 28);
    manual.advance(HUDToast::messageSeconds - 0.01);
    EXPECT_TRUE(hud.isVisible());
    manual.advance(0.01 + HUDToastController::fadeOutSeconds);
    EXPECT_FALSE(hud.isVisible());
    EXPECT_EQ(hidden, 1);
}

TEST_F(HUDToastControllerTest, AVolumeHUDOverAMessageIsMeasuredWithTheVolumeMinimum) {
    log->fitting = {0, 0, 100, 30};
    hud.showMessage("bolt", "Hi", HUDTintName::cyan);
    hud.showVolume(volume(0.5f));
    // The message is 180 wide from its minimum, so keeping its frame would leave the volume
    // display too narrow.
    ASSERT_EQ(panel().frames.size(), 2u);
    EXPECT_EQ(panel().frame().width, 310);
}

TEST_F(HUDToastControllerTest, AToastDuringTheFadeRestoresFullAlphaWithoutHidingOrCallingOnHidden) {
    hud.showMessage("bolt", "One", HUDTintName::cyan);
    manual.advance(HUDToast::messageSeconds + 0.1);
    // Both bounds make sure the second toast arrives in the middle of the fade, neither before it
    // starts nor after it ends.
    ASSERT_LT(panel().alpha(), 1.0);
    ASSERT_GT(panel().alpha(), 0.05);
    hud.showMessage("bolt", "Two", HUDTintName::green);
    EXPECT_EQ(panel().alpha(), 1.0);
    // Long enough for the interrupted fade to have finished, so a fade that wasn't cancelled would
    // hide the new toast and raise the count here.
    manual.advance(0.5);
    EXPECT_TRUE(hud.isVisible());
    EXPECT_EQ(hidden, 0) << "the replaced toast never reports hidden";
    manual.advance(HUDToast::messageSeconds);
    EXPECT_EQ(hidden, 1);
}

TEST_F(HUDToastControllerTest, AToastSoonAfterHidingReusesThePanelAndALateOneBuildsANewOne) {
    hud.showMessage("bolt", "One", HUDTintName::cyan);
    manual.advance(HUDToast::messageSeconds + HUDToastController::fadeOutSeconds);
    ASSERT_FALSE(hud.isVisible());
    manual.advance(3);
    hud.showMessage("bolt", "Two", HUDTintName::cyan);
    // Showing the second toast must also call off the pending release, or the panel would be
    // closed while in use.
    EXPECT_EQ(log->built, 1) << "within the reclaim delay the panel is reused";
    EXPECT_TRUE(hud.isVisible());

    manual.advance(HUDToast::messageSeconds + HUDToastController::fadeOutSeconds);
    // Advanced separately from the fade, because the release delay starts when the panel is
    // ordered out, not when the toast is shown.
    manual.advance(HUDToastController::reclaimSeconds);
    EXPECT_EQ(log->closed, 1) << "released 6 s after it was ordered out";
    EXPECT_EQ(hud.panel(), nullptr);
    manual.advance(4);
    hud.showMessage("bolt", "Three", HUDTintName::cyan);
    EXPECT_EQ(log->built, 2);
}

TEST_F(HUDToastControllerTest, TearDownWhileVisibleRemovesTheToastWithoutOnHidden) {
    hud.showVolume(volume(0.2f));
    hud.tearDown();
    EXPECT_EQ(hud.panel(), nullptr);
    EXPECT_EQ(log->closed, 1);
    // Lets any timer left by the toast come due: none may report it hidden after the teardown.
    manual.advance(20);
    EXPECT_EQ(hidden, 0);
}

TEST_F(HUDToastControllerTest, TheToastCentresOnTheScreenUnderTheMouse28BelowItsVisibleTop) {
    // The second screen has no menu bar, so its visible frame runs from x = 1440 to 3360 and up to
    // y = 1180.
    set.screens = {screen(0, 0, 1440, 900), screen(1440, 100, 1920, 1080, 0)};
    set.mouseLocation = {2000, 600};
    log->fitting = {0, 0, 200, 50};
    hud.showMessage("bolt", "Two screens", HUDTintName::cyan);
    const ScreenRect f = panel().frame();
    EXPECT_DOUBLE_EQ(f.midX(), 1440 + 960);
    EXPECT_DOUBLE_EQ(f.maxY(), 100 + 1080 - 28);
}

// The window that asked is on the second screen, the mouse on the first: the toast goes over
// the window, 28 below its top, and stays inside that screen's visible frame at its edges.
TEST_F(HUDToastControllerTest, AMessageOverAWindowCentresOnItWithinItsScreen) {
    set.screens = {screen(0, 0, 1440, 900), screen(1440, 100, 1920, 1080, 0)};
    set.mouseLocation = {100, 100};
    log->fitting = {0, 0, 200, 50};
    struct Case {
        const char* name;
        ScreenRect window;
        ScreenRect toast;
    };
    // The first window's middle is at 2300, so a toast 200 wide starts at 2200. The second would
    // reach 3450 and is pushed back to end at 3360. The third window's top is at 1300, so the
    // toast is held at the screen's top of 1180, without the gap of 28.
    const Case cases[] = {
        {"mid-screen", {2000, 300, 600, 500}, {2200, 300 + 500 - 50 - 28, 200, 50}},
        {"past the right edge", {3200, 300, 300, 500}, {1440 + 1920 - 200, 300 + 500 - 50 - 28, 200, 50}},
        {"its top above the screen's", {1600, 900, 400, 400}, {1700, 100 + 1080 - 50, 200, 50}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        hud.showMessageOver(c.window, "exclamationmark.triangle.fill", "Refused", HUDTintName::orange);
        EXPECT_EQ(panel().frame(), c.toast);
        manual.advance(20);
    }
}

TEST(HUDToastFrame, WithoutScreensTheDefaultFrameIsUsedAndOffScreenMiceFallBackToTheMainScreen) {
    EXPECT_EQ(hudToastFrame({0, 0, 200, 50}, false, ScreenSet{}), (ScreenRect{540, 800 - 50 - 28, 200, 50}));
    ScreenSet set;
    set.screens = {{{0, 0, 1000, 800}, {0, 0, 1000, 780}}, {{1000, 0, 800, 600}, {1000, 0, 800, 600}}};
    set.mainIndex = 1;
    set.mouseLocation = {-50, -50};
    // The mouse is on neither screen, so the main index decides: the middle of the second screen
    // is 1000 + 400 = 1400.
    EXPECT_DOUBLE_EQ(hudToastFrame({0, 0, 200, 50}, false, set).midX(), 1400);
}

TEST_F(HUDToastControllerTest, TheVolumeReadingShowsTheSilenceLabelAndTheFallbackName) {
    struct Case {
        float level;
        bool muted;
        std::string name;
        std::string db;
        std::string shownName;
    };
    // Muting wins over the level, and 0.0005, about -66 dB, already counts as silence. An empty
    // device name is replaced by the fallback, and full level reads as 0 dB.
    const Case cases[] = {
        {0.5f, true, "Headphones", "Silence", "Headphones"},
        {0.0005f, false, "", "Silence", "Output"},
        {1.0f, false, "Speakers", "0.0 dB", "Speakers"},
    };
    for (const Case& c : cases) {
        hud.showVolume(volume(c.level, c.muted, c.name));
        EXPECT_EQ(shownVolume().dbText, c.db) << c.level;
        EXPECT_EQ(shownVolume().deviceName, c.shownName) << c.level;
    }
}

TEST_F(HUDToastControllerTest, ThemeChangesReachAnExistingPanel) {
    hud.showMessage("bolt", "x", HUDTintName::purple);
    hud.applyThemeMode(AppThemeMode::graphite);
    EXPECT_EQ(panel().appearance, AppThemeMode::graphite);
    hud.refreshAppearance();
    // One invalidation after both calls, so the change of theme adds none of its own.
    EXPECT_EQ(panel().shadowInvalidations, 1);
    EXPECT_EQ(std::get<HUDToastContent::Message>(hud.state().content().value).tint, StandardColors::purple);
}

TEST(HUDVolumeLook, TheDerivedValuesFollowTheLevel) {
    struct Case {
        float level;
        bool muted;
        int64_t percent;
        double fill;
        const char* icon;
    };
    // The full bar is 176 wide. A level of 0.125 is 12.5 % and rounds up to 13. At 0.01 the bar
    // would be 1.76 wide and is raised to 5, but 0.003, which shows as 0 %, keeps its 0.53. Levels
    // outside 0 to 1 are clamped, NaN reads as full, and muting gives an empty bar whatever the
    // level.
    const Case cases[] = {
        {0.42f, false, 42, 0.42f * 176.0, "hifispeaker.fill"},
        {0.125f, false, 13, 0.125 * 176, "hifispeaker.fill"},
        {1.3f, false, 100, 176, "hifispeaker.fill"},
        {-0.2f, false, 0, 0, "hifispeaker.fill"},
        {0.003f, false, 0, 0.003f * 176.0, "hifispeaker.fill"},
        {0.01f, false, 1, 5, "hifispeaker.fill"},
        {0.8f, true, 0, 0, "speaker.slash.fill"},
        {std::nanf(""), false, 100, 176, "hifispeaker.fill"},
    };
    for (const Case& c : cases) {
        HUDToastContent::Volume v;
        v.level = c.level;
        v.muted = c.muted;
        v.deviceSymbol = "hifispeaker.fill";
        const HUDVolumeLook look = HUDVolumeLook::of(v);
        EXPECT_EQ(look.percentage, c.percent) << c.level;
        EXPECT_NEAR(look.fillWidth(), c.fill, 1e-4) << c.level;
        EXPECT_EQ(look.iconSymbol, c.icon) << c.level;
    }
    HUDToastContent::Volume muted;
    muted.muted = true;
    EXPECT_EQ(HUDVolumeLook::of(muted).accent(ThemePalette{}), StandardColors::red);
    EXPECT_EQ(HUDVolumeLook::of(muted).percentText(), "0%");
}

TEST_F(HUDToastControllerTest, AVolumeHUDAfterTheFadeButBeforeTheReleaseIsPlacedOnTheScreenUnderTheMouseAgain) {
    set.screens = {screen(0, 0, 1440, 900), screen(1440, 100, 1920, 1080, 0)};
    log->fitting = {0, 0, 200, 50};
    hud.showVolume(volume(0.5f));
    EXPECT_DOUBLE_EQ(panel().frame().midX(), 720);
    manual.advance(HUDToast::volumeSeconds + HUDToastController::fadeOutSeconds);
    ASSERT_FALSE(hud.isVisible());
    // The panel is hidden but still held, the state in which a check for mere existence would
    // wrongly keep the old frame.
    ASSERT_NE(hud.panel(), nullptr) << "not yet released";
    set.mouseLocation = {2000, 600};
    hud.showVolume(volume(0.6f));
    EXPECT_EQ(log->built, 1);
    // The same panel moves from a middle of 720 to 2400: the frame is kept just while a volume
    // display is visible, not for as long as the panel lives.
    EXPECT_DOUBLE_EQ(panel().frame().midX(), 1440 + 960);
    EXPECT_DOUBLE_EQ(panel().frame().maxY(), 100 + 1080 - 28);
}
