#include "TavrixUI/Editor/Model/AcousticTestBenchSynthesizer.hpp"

#include <gtest/gtest.h>

#include <vector>

using namespace tavrix;
using AcousticTestBenchSynthesizer::GeneratorState;

// Samples of each signal at 48 kHz, worked out by hand from the signal formulas: the 440 and 880 Hz
// pair (left) and the 523.25 and 1046.5 Hz pair (right) at level 0.1 under the 1.25 Hz pulse, the
// sweep's phase, the seeded pink noise, each inside and after the 20 ms fade-in.
TEST(SignalValues, EachSignalHasItsLevelsAndPitchesFrameByFrame) {
    struct Case {
        AcousticTestSignal signal;
        int64_t frame;
        float left, right;
    };
    const Case cases[] = {
        {AcousticTestSignal::leftCheck, 480, 0.00783162098f, 0},
        {AcousticTestSignal::leftCheck, 1000, 0.0315470658f, 0},
        {AcousticTestSignal::leftCheck, 12345, 0.0701406449f, 0},
        {AcousticTestSignal::leftCheck, 30001, 0.00390898297f, 0},
        {AcousticTestSignal::rightCheck, 480, 0, 0.0165398996f},
        {AcousticTestSignal::rightCheck, 1000, 0, -0.0225414708f},
        {AcousticTestSignal::rightCheck, 12345, 0, -0.0263603721f},
        {AcousticTestSignal::rightCheck, 30001, 0, 0.0179529451f},
        {AcousticTestSignal::logSweep, 480, 0.0476637706f, 0.0476637706f},
        {AcousticTestSignal::logSweep, 1000, 0.0472345203f, 0.0472345203f},
        {AcousticTestSignal::logSweep, 100000, -0.0849729329f, -0.0849729329f},
        {AcousticTestSignal::logSweep, 250000, 0.0723011866f, 0.0723011866f},
        {AcousticTestSignal::pinkNoise, 480, -0.0117099239f, -0.0117099239f},
        {AcousticTestSignal::pinkNoise, 1000, 0.039474465f, 0.039474465f},
        {AcousticTestSignal::pinkNoise, 2000, -0.0709062964f, -0.0709062964f},
    };
    for (const auto& c : cases) {
        std::optional<GeneratorState> state = GeneratorState::make(c.signal, 48000);
        ASSERT_TRUE(state);
        std::vector<float> out(static_cast<size_t>(2 * (c.frame + 1)));
        state->render(out.data(), c.frame + 1);
        EXPECT_NEAR(out[size_t(2 * c.frame)], c.left, 1e-6) << toRaw(c.signal) << " frame " << c.frame;
        EXPECT_NEAR(out[size_t(2 * c.frame + 1)], c.right, 1e-6) << toRaw(c.signal) << " frame " << c.frame;
    }
}
