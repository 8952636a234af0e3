/*
 * Checks how the master level and the software gain are limited, and where the level snaps to
 * full.
 */
#include "TavrixShared/Model/ParameterRange.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace tavrix {
namespace {

TEST(ParameterRange, TheMasterLevelIsHeldToItsRangeAndSnapsToFullFromItsWindow) {
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();
    const struct {
        float in;
        float clamped;
        float snapped;
    } cases[] = {
        {nan, 1.0f, 1.0f},       {-0.25f, 0.0f, 0.0f}, {-inf, 0.0f, 0.0f},   {0.5f, 0.5f, 0.5f},
        {0.9919f, 0.9919f, 0.9919f}, {0.992f, 0.992f, 1.0f}, {1.5f, 1.0f, 1.0f}, {inf, 1.0f, 1.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        // Clamping comes first, so snapped receives a value already in range and NaN has become
        // full level. The snap window includes its lower edge: 0.992 gives 1, 0.9919 stays.
        const float clamped = MasterVolume::level.clamped(c.in);
        EXPECT_EQ(clamped, c.clamped);
        EXPECT_EQ(MasterVolume::level.snapped(clamped), c.snapped);
    }
}

TEST(ParameterRange, TheSoftwareGainIsUnityWhenNotANumberAndHasNoSnapBelowUnity) {
    EXPECT_EQ(MasterVolume::softwareGain.clamped(std::numeric_limits<double>::quiet_NaN()), 1.0);
    EXPECT_EQ(MasterVolume::softwareGain.clamped(-1.0), 0.0);
    EXPECT_EQ(MasterVolume::softwareGain.clamped(3.0), 1.0);
    // A gain just below unity is returned unchanged.
    EXPECT_EQ(MasterVolume::softwareGain.snapped(0.9999), 0.9999);
}

} // namespace
} // namespace tavrix
