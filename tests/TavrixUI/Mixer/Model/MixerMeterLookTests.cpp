/*
 * Checks the numbers and colours the two mixer meters are drawn with: frames built by hand go
 * through appMiniMeterLook or stereoShimmerLook, and the widths, opacities and colours that come
 * back are compared. No store or view takes part, so a result depends on the arguments alone.
 */
#include "TavrixUI/Mixer/Model/MixerMeterLook.hpp"

#include <gtest/gtest.h>

using namespace tavrix;

namespace {

MixerMeterFrame frameWith(float level, float left = 0, float right = 0) {
    MixerMeterFrame f;
    f.appPeaks["com.example.player"] = level;
    f.masterPeakLeft = left;
    f.masterPeakRight = right;
    return f;
}

const ThemePalette dark{ColorScheme::dark, AppThemeMode::dark, false};

AppMiniMeterLook look(float level, bool muted = false, const std::string& key = "com.example.player") {
    // The full width is 100, so a bar width reads as a percentage of the level.
    return appMiniMeterLook(frameWith(level), key, muted, 100, false, dark);
}

} // namespace

TEST(AppMiniMeterLook, AtTheThresholdOnlyTheFaintGrooveShows) {
    const auto l = look(0.012f);
    EXPECT_FALSE(l.isActive());
    EXPECT_DOUBLE_EQ(l.grooveOpacity, 0.16);
    EXPECT_DOUBLE_EQ(l.viewOpacity, 0.35);
}

TEST(AppMiniMeterLook, BarWidthIsLinearWithAFourPointMinimum) {
    EXPECT_DOUBLE_EQ(look(0.5f).barWidth, 50);
    // 0.02 of 100 would be 2 wide, so the minimum applies; 1.7 on the next line is held to the
    // full width.
    EXPECT_DOUBLE_EQ(look(0.02f).barWidth, 4);
    EXPECT_DOUBLE_EQ(look(1.7f).barWidth, 100);
    EXPECT_DOUBLE_EQ(look(0.5f).grooveOpacity, 0.42);
    EXPECT_DOUBLE_EQ(look(0.5f).viewOpacity, 1.0);
    EXPECT_DOUBLE_EQ(appMiniMeterLook(frameWith(0.5f), "com.example.player", false, 100, true, dark).height, 2);
}

TEST(AppMiniMeterLook, TheEndTurnsOrangeOnlyAboveTheThreshold) {
    EXPECT_EQ(look(0.77f).endColor, dark.accentOrange());
    EXPECT_EQ(look(0.76f).endColor, dark.accentCyan());
    EXPECT_DOUBLE_EQ(look(0.77f).glowOpacity, 0.45);
}

TEST(AppMiniMeterLook, AMissingKeyOrAMuteReadsAsSilence) {
    EXPECT_FALSE(look(0.9f, true).isActive());
    EXPECT_FALSE(look(0.9f, false, "com.example.other").isActive());
}

TEST(StereoShimmerLook, BarsScaleOverTheFillLessEighteenPoints) {
    // 118 less 18 leaves 100 to scale over: 0.5 gives 50, while 0.01 would give 1 and is raised to
    // 6.
    const auto l = stereoShimmerLook(frameWith(0, 0.5f, 0.01f), false, 118);
    EXPECT_TRUE(l.isVisible);
    EXPECT_DOUBLE_EQ(l.topWidth, 50);
    EXPECT_DOUBLE_EQ(l.bottomWidth, 6);
    EXPECT_FALSE(stereoShimmerLook(frameWith(0, 0.5f, 0.5f), false, 18).isVisible);
    EXPECT_FALSE(stereoShimmerLook(frameWith(0, 0.015f, 0.015f), false, 118).isVisible);
    EXPECT_FALSE(stereoShimmerLook(frameWith(0, 0.5f, 0.5f), true, 118).isVisible);
}
