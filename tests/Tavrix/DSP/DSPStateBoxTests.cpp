/*
 * Checks the two state boxes through their public calls: update() applies a lambda to the held
 * state, raises the epochs named by the DSPStateChange and returns a copy, while snapshot()
 * returns a copy without changing anything. dspEpoch and mixerEpoch count separately, so a
 * consumer can tell which half of the state moved. The first two tests pin the starting values of
 * the main and the route box, the last one the counting.
 */
#include "Tavrix/DSP/LockedDSPStateBox.hpp"

#include <gtest/gtest.h>

#include <cmath>

using namespace tavrix;

TEST(DSPStateBox, ANewMainBoxStartsAtEpochZeroWithTheDefaultSettings) {
    LockedMainDSPStateBox box;
    const AuthoritativeMainDSPState s = box.snapshot();
    EXPECT_EQ(s.dspEpoch, 0u);
    EXPECT_EQ(s.mixerEpoch, 0u);
    EXPECT_EQ(s.preset, EQPreset::defaultPreset());
    EXPECT_EQ(s.quickEQOffset, QuickEQOffset::zero());
    EXPECT_EQ(s.softwareMasterGain, 1.0);
    EXPECT_FALSE(s.softwareMasterMuted);
    EXPECT_TRUE(s.autoHeadphoneCrossfeed);
    EXPECT_TRUE(s.mixerEnabled);
    EXPECT_TRUE(s.warmDuckingEnabled);
    EXPECT_EQ(s.duckingDepthDB, 12);
    EXPECT_EQ(s.defaultBassMagicCutoffHz, 96);
    EXPECT_NEAR(s.duckingLinearGain, 0.2512f, 1e-4f);
    // Exact equality holds only if the power is computed in double and narrowed to float once at
    // the end.
    EXPECT_EQ(s.duckingLinearGain, static_cast<float>(std::pow(10.0, -12.0 / 20)));
}

TEST(DSPStateBox, ANewRouteBoxHasNoCrossfeedUnityDefaultGainAndNoPerAppEntries) {
    LockedRouteDSPStateBox box;
    const AuthoritativeRouteDSPState s = box.snapshot();
    EXPECT_EQ(s.dspEpoch, 0u);
    EXPECT_EQ(s.mixerEpoch, 0u);
    EXPECT_EQ(s.effectiveCrossfeed, CrossfeedMode::off);
    EXPECT_EQ(s.defaultGain, 1.0f);
    EXPECT_TRUE(s.gainByAppKey.empty());
    EXPECT_TRUE(s.toneTrimByAppKey.empty());
    EXPECT_TRUE(s.isDuckedByAppKey.empty());
    EXPECT_TRUE(s.warmDuckingEnabled);
}

TEST(DSPStateBox, EachUpdateRaisesExactlyTheEpochsOfItsKindAndReturnsTheMatchingCopy) {
    LockedMainDSPStateBox box;
    box.update(DSPStateChange::both, [](auto& s) { s.mixerEnabled = false; });
    const auto afterTwoMixerPushes = box.update(DSPStateChange::both, [](auto& s) { s.duckingActive = true; });
    EXPECT_EQ(afterTwoMixerPushes.dspEpoch, 2u);
    EXPECT_EQ(afterTwoMixerPushes.mixerEpoch, 2u);
    EXPECT_FALSE(afterTwoMixerPushes.mixerEnabled);
    EXPECT_TRUE(afterTwoMixerPushes.duckingActive);

    // An equalizer change moves dspEpoch from 2 to 3 and leaves mixerEpoch at 2. The returned copy
    // must equal a snapshot taken straight after it, epochs included.
    const auto afterGain = box.update(DSPStateChange::equalizer, [](auto& s) { s.softwareMasterGain = 0.5; });
    EXPECT_EQ(afterGain.dspEpoch, 3u);
    EXPECT_EQ(afterGain.mixerEpoch, 2u);
    EXPECT_EQ(afterGain, box.snapshot());

    LockedRouteDSPStateBox route;
    const auto routeMixer = route.update(DSPStateChange::mixer, [](auto& s) { s.gainByAppKey["a"] = 0.5f; });
    EXPECT_EQ(routeMixer.dspEpoch, 0u);
    EXPECT_EQ(routeMixer.mixerEpoch, 1u);
}
