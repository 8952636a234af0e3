/*
 * Follows two players' tones from their processes through the taps, equalizer and mixer to the
 * speakers. One run checks the 6 dB peak on one tone and the untouched level of the other, the
 * next mutes the first player, and the last has the engine switched off, when both must sound as
 * played.
 */
#include "MainPipelineWorld.hpp"
#include "ToneMeasure.hpp"
#include "TestSupport/AllocationGuard.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace tavrix::test {
namespace {

constexpr double played = 0.25;

// An amplitude of 0.25 gives 0 dB; 0.5 gives about 6 dB, the peak's gain.
double dBRelativeToPlayed(double amplitude) { return 20 * std::log10(amplitude / played); }

MachineSpec twoToneMachine() {
    MachineSpec m = engineMachine();
    m.processes[0].signal = engineTone(1000);
    m.processes[1].signal = engineTone(100);
    return m;
}

EQPreset peakAt1kHz() {
    EQPreset p = EQPreset::flat();
    EQBand b;
    b.id = UUID::random();
    b.name = "Peak";
    b.type = FilterType::peaking;
    b.freq = 1000;
    b.q = 1.0;
    b.gain = 6.0;
    p.bands = {b};
    return p;
}

TEST(MainPipelineTone, TwoApplicationsPlayThroughTheEqualizerAndAMutedOneIsSilent) {
    MainPipelineWorld w(twoToneMachine());
    w.switchOn(peakAt1kHz());
    ASSERT_NE(w.engine->state().mainPipeline.aggID, noObject);

    int guardedCalls = 0;
    // Lives exactly as long as each IOProc call: made on entry, destroyed on exit, so allocations
    // elsewhere in the test stay outside it.
    std::optional<AllocationGuard> guard;
    w.hw->setIOProcCallHook([&](bool entering) {
        if (entering) {
            guard.emplace();
            ++guardedCalls;
        } else {
            guard.reset();
        }
    });

    w.hw->clearCaptures();
    w.run(0.55);
    auto c = w.hw->capture("Speakers");
    EXPECT_NEAR(dBRelativeToPlayed(toneAmplitude(c, 1000, 0.2, 0.3)), 6.0, 0.2);
    EXPECT_NEAR(dBRelativeToPlayed(toneAmplitude(c, 100, 0.2, 0.3)), 0.0, 0.2);

    AppMixerRule muted = AppMixerRule::defaultRule(musicKey, "Music");
    muted.isMuted = true;
    w.pushMixerState({{musicKey, muted}});
    // The reconciliation that follows a mixer push is its own concern; the full rebuild makes the same split.
    w.engine->evaluateOutputDevice();
    w.manual->runUntilIdle();
    ASSERT_EQ(w.engine->state().mainPipeline.tapAppKeys, (std::vector<std::string>{musicKey, "__system__"}));
    w.hw->clearCaptures();
    w.run(0.55);
    c = w.hw->capture("Speakers");
    // The 1e-12 keeps the logarithm finite for perfect silence, which then reads -240 dB.
    EXPECT_LT(20 * std::log10(toneAmplitude(c, 1000, 0.2, 0.3) + 1e-12), -90.0) << "no direct copy past the taps";
    EXPECT_NEAR(dBRelativeToPlayed(toneAmplitude(c, 100, 0.2, 0.3)), 0.0, 0.2);
    // The hook refers to locals that die before the world does, so it is removed here; the count
    // then proves that the guard was really in use.
    w.hw->setIOProcCallHook({});
    EXPECT_GT(guardedCalls, 100);

    w.switchOff();
    EXPECT_TRUE(w.leaks().none());
    w.hw->clearCaptures();
    w.run(0.35);
    c = w.hw->capture("Speakers");
    EXPECT_NEAR(dBRelativeToPlayed(toneAmplitude(c, 1000, 0.0, 0.3)), 0.0, 0.2) << "as played";
    EXPECT_NEAR(dBRelativeToPlayed(toneAmplitude(c, 100, 0.0, 0.3)), 0.0, 0.2);
}

} // namespace
} // namespace tavrix::test
