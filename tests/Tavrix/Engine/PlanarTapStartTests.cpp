/*
 * Starts the engine on taps that deliver left and right in separate buffers, then measures each
 * application's tone at the speakers. The counts and the tones check each other: a slot that
 * counted one buffer would shift where the next slot starts reading.
 */
#include "MainPipelineWorld.hpp"
#include "ToneMeasure.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace tavrix::test {
namespace {

/// The engine's machine whose process taps deliver one buffer per channel.
MachineSpec planarTapMachine() {
    MachineSpec m = engineMachine();
    m.nonInterleavedTaps = true;
    return m;
}

TEST(PlanarTapStart, AStartOnNonInterleavedTapsCountsEachChannelsBufferAndPlaysBothApplications) {
    MainPipelineWorld w(planarTapMachine());
    ProcessTapEngine& e = *w.engine;
    AppMixerRule quieter = AppMixerRule::defaultRule(musicKey, "Music");
    quieter.volume = 0.5;
    w.pushMixerState({{musicKey, quieter}});
    w.switchOn(EQPreset::flat());
    ASSERT_EQ(e.state().mainPipeline.tapAppKeys, (std::vector<std::string>{musicKey, "__system__"}));
    EXPECT_EQ(e.state().mainPipeline.tapBufferCounts, (std::vector<int>{2, 2}));
    EXPECT_EQ(e.state().dsp->mixerShadow().slotBufferCounts[0], 2);
    EXPECT_EQ(e.state().dsp->mixerShadow().slotBufferCounts[1], 2);

    w.hw->clearCaptures();
    w.run(0.55);
    const auto c = w.hw->capture("Speakers");
    // The 440 Hz tone must carry the gain of the rule, and the 220 Hz tone below must stay at 0
    // dB, which is an unchanged amplitude of 0.25.
    EXPECT_NEAR(20 * std::log10(toneAmplitude(c, 440, 0.3, 0.2) / 0.25),
                20 * std::log10(quieter.effectiveLinearGain()), 0.05)
        << "the split player from its own two buffers";
    EXPECT_NEAR(20 * std::log10(toneAmplitude(c, 220, 0.3, 0.2) / 0.25), 0.0, 0.05) << "the rest from the next two";
}

} // namespace
} // namespace tavrix::test
