/*
 * Checks the test signal generator by rendering frames into memory and comparing samples, counters
 * and read-outs with values worked out by hand. fresh() gets a state from GeneratorState::make,
 * and renderFrames() advances it, so consecutive calls on one state continue the same playback. A
 * copied state goes on from the same frame, which lets the fade tests compare a faded run with an
 * unfaded one. Frame numbers assume 48000 Hz except where the rate itself is under test.
 */
#include "TavrixUI/Editor/Model/AcousticTestBenchSynthesizer.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace tavrix;
namespace S = AcousticTestBenchSynthesizer;
using S::GeneratorState;

namespace {

// A refused rate is recorded as a test failure, and value_or then supplies a default state so the
// caller goes on instead of throwing on an empty optional.
GeneratorState fresh(AcousticTestSignal signal, double rate = 48000) {
    std::optional<GeneratorState> state = GeneratorState::make(signal, rate);
    EXPECT_TRUE(state);
    return state.value_or(GeneratorState{});
}

std::vector<float> renderFrames(GeneratorState& state, int64_t frames) {
    // Samples are interleaved, two floats per frame. The -7 prefill makes a sample that render()
    // leaves unwritten fail the checks for exact silence.
    std::vector<float> out(static_cast<size_t>(2 * frames), -7.0f);
    state.render(out.data(), frames);
    return out;
}

// Left then right sample of a frame.
float L(const std::vector<float>& v, int64_t f) { return v[static_cast<size_t>(2 * f)]; }
float R(const std::vector<float>& v, int64_t f) { return v[static_cast<size_t>(2 * f + 1)]; }

} // namespace

TEST(AcousticTestBenchSynthesizer, RatesAreSanitisedAndSetTheFadeAndSweepLengths) {
    struct Case {
        double requested, rate;
        int64_t fade, sweepFrames;
    };
    // The fade lasts 20 ms and the sweep 6 s: 44100 * 0.02 = 882 frames and 44100 * 6 = 264600.
    // Non-finite rates fall back to 48000, while 4000 is finite and is raised to 8000.
    const Case cases[] = {
        {std::numeric_limits<double>::quiet_NaN(), 48000, 960, 288000},
        {std::numeric_limits<double>::infinity(), 48000, 960, 288000},
        {-std::numeric_limits<double>::infinity(), 48000, 960, 288000},
        {4000, 8000, 160, 48000},
        {44100, 44100, 882, 264600},
    };
    for (const Case& c : cases) {
        const GeneratorState sweep = fresh(AcousticTestSignal::logSweep, c.requested);
        EXPECT_EQ(sweep.sampleRate, c.rate) << c.requested;
        EXPECT_EQ(sweep.fadeFrames, c.fade) << c.requested;
        EXPECT_EQ(sweep.finiteTotalFrames, c.sweepFrames) << c.requested;
        EXPECT_FALSE(fresh(AcousticTestSignal::pinkNoise, c.requested).finiteTotalFrames);
    }
}

TEST(AcousticTestBenchSynthesizer, RatesWhoseFrameCountsDoNotFitAreRefused) {
    // Six seconds at 1e300 Hz is 6e300 frames, far above the int64_t limit of about 9.2e18, and
    // converting such a double would be undefined behaviour. make() returns no state instead.
    EXPECT_FALSE(GeneratorState::make(AcousticTestSignal::logSweep, 1e300));
    EXPECT_FALSE(GeneratorState::make(AcousticTestSignal::leftCheck, std::numeric_limits<double>::max()));
}

TEST(AcousticTestBenchSynthesizer, EverySignalStartsSilentAndStaysInsideTheCeiling) {
    for (AcousticTestSignal signal : allAcousticTestSignals) {
        GeneratorState state = fresh(signal);
        const std::vector<float> out = renderFrames(state, 48000);
        EXPECT_EQ(L(out, 0), 0.0f) << toRaw(signal);
        EXPECT_EQ(R(out, 0), 0.0f) << toRaw(signal);
        double peak = 0;
        for (float x : out) peak = std::max(peak, std::abs(double(x)));
        EXPECT_LE(peak, S::ceiling) << toRaw(signal);
        // The lower bound keeps a generator that writes only zeros from passing the ceiling check.
        EXPECT_GT(peak, 0.01) << toRaw(signal);
    }
}

TEST(AcousticTestBenchSynthesizer, ChannelChecksWriteOnlyTheirOwnChannel) {
    GeneratorState left = fresh(AcousticTestSignal::leftCheck);
    GeneratorState right = fresh(AcousticTestSignal::rightCheck);
    const std::vector<float> l = renderFrames(left, 96000);
    const std::vector<float> r = renderFrames(right, 96000);
    bool leftSounds = false, rightSounds = false;
    for (int64_t f = 0; f < 96000; ++f) {
        ASSERT_EQ(R(l, f), 0.0f) << f;
        ASSERT_EQ(L(r, f), 0.0f) << f;
        leftSounds = leftSounds || L(l, f) != 0;
        rightSounds = rightSounds || R(r, f) != 0;
    }
    EXPECT_TRUE(leftSounds);
    EXPECT_TRUE(rightSounds);
}

TEST(AcousticTestBenchSynthesizer, TheSweepEndsSilentOnItsLastFrameAndStaysSilent) {
    GeneratorState state = fresh(AcousticTestSignal::logSweep);
    std::vector<float> block(2 * 2048);
    int64_t rendered = 0;
    bool finished = false;
    // 140 whole blocks fit before the last frame, which leaves rendered at 286720 and the last
    // frame at index 1279 of the next block. The finish thus falls inside a block, not on its
    // edge.
    while (rendered + 2048 <= 287999) {
        finished = state.render(block.data(), 2048);
        rendered += 2048;
        ASSERT_FALSE(finished) << rendered;
    }
    // The block that holds frame 287,999.
    finished = state.render(block.data(), 2048);
    EXPECT_TRUE(finished);
    EXPECT_TRUE(state.isFinished);
    const int64_t last = 287999 - rendered;
    EXPECT_EQ(L(block, last), 0.0f);
    EXPECT_NE(L(block, last - 480), 0.0f); // still inside the natural fade, not silent
    // The counter stops at the sweep's length and not at 286720 + 2048 = 288768.
    EXPECT_EQ(state.frameIndex, 288000);
    EXPECT_DOUBLE_EQ(state.currentSweepProgress(), 1.0);
    // Progress is 1 here, yet the frequency stays just below 20 kHz, so it is not simply 20 *
    // 1000^progress, which would give 20000.
    EXPECT_LT(*state.currentSweepFrequencyHz(), 20000.0);
    EXPECT_GT(*state.currentSweepFrequencyHz(), 19999.0);
    for (int64_t f = last + 1; f < 2048; ++f) ASSERT_EQ(L(block, f), 0.0f);
    std::vector<float> later = renderFrames(state, 4096);
    for (float x : later) ASSERT_EQ(x, 0.0f);
    EXPECT_EQ(state.frameIndex, 288000);
    EXPECT_TRUE(state.render(nullptr, 0));
}

TEST(AcousticTestBenchSynthesizer, AStopFadeDecaysAlongARaisedCosineThenFinishes) {
    for (AcousticTestSignal signal : {AcousticTestSignal::leftCheck, AcousticTestSignal::pinkNoise}) {
        GeneratorState state = fresh(signal);
        renderFrames(state, 10000);
        const int64_t S0 = state.frameIndex;
        // The stop fade is counted from this frame: d = 0 has full gain and d = 959 is the first
        // with none, 960 frames in all.
        state.fadeOutStartFrame = S0;
        // The same playback without the fade, for the envelope's ratio.
        GeneratorState open = state;
        open.fadeOutStartFrame.reset();
        const std::vector<float> faded = renderFrames(state, 1200);
        const std::vector<float> full = renderFrames(open, 1200);
        const int lane = signal == AcousticTestSignal::leftCheck ? 0 : 1;
        auto at = [lane](const std::vector<float>& v, int64_t f) { return lane == 0 ? L(v, f) : R(v, f); };
        for (int64_t d = 0; d <= 958; ++d) {
            const double l = (1 + std::cos(M_PI * double(d) / 959.0)) / 2;
            if (signal == AcousticTestSignal::leftCheck)
                ASSERT_NEAR(at(faded, d), at(full, d) * l, 1e-7) << d;
            else
                ASSERT_LE(std::abs(at(faded, d)), std::abs(at(full, d)) + 1e-7) << d;
        }
        // At frame 900 the gain is still about 0.009, so a non-zero sample shows a fade that runs
        // to its end and not an early cut.
        EXPECT_NE(at(faded, 900), 0.0f);
        EXPECT_EQ(at(faded, 959), 0.0f);
        EXPECT_TRUE(state.isFinished);
        for (int64_t d = 959; d < 1200; ++d) ASSERT_EQ(at(faded, d), 0.0f) << d;
        EXPECT_EQ(state.frameIndex, S0 + 960);
    }
}

TEST(AcousticTestBenchSynthesizer, DuringTheNaturalFadeTheLowerEnvelopeWins) {
    // A stop inside the sweep's own fade, and one just before it: whichever fade began first is
    // the lower one and shapes every frame until the end.
    const int64_t T = 288000, fadeStart = T - 960;
    for (int64_t stopAt : {fadeStart + 480, fadeStart - 480}) {
        GeneratorState state = fresh(AcousticTestSignal::logSweep);
        renderFrames(state, stopAt);
        GeneratorState natural = state;
        state.fadeOutStartFrame = state.frameIndex;
        // For a stop at 287520 this gives 479 frames, for 286560 the full 959. Frame 287999 stays
        // out because e is 0 there and the ratio below would divide by zero.
        const int64_t frames = std::min<int64_t>(959, T - 1 - stopAt);
        const std::vector<float> both = renderFrames(state, frames);
        const std::vector<float> alone = renderFrames(natural, frames);
        for (int64_t d = 0; d < frames; ++d) {
            const int64_t n = stopAt + d;
            const double e = n < fadeStart ? 1.0 : (1 + std::cos(M_PI * double(n - fadeStart) / 959.0)) / 2;
            const double l = (1 + std::cos(M_PI * double(d) / 959.0)) / 2;
            // The natural run already carries e, so dividing by e leaves the bare signal. The two
            // fades combine by minimum, not by product: a stop at 287520 starts with e near 0.5
            // and l at 1, so the samples stay as they were.
            ASSERT_NEAR(L(both, d), L(alone, d) * (std::min(e, l) / e), 1e-7) << stopAt << " " << d;
        }
    }
}

TEST(AcousticTestBenchSynthesizer, PinkNoiseIsTheSameOnEveryPlayback) {
    GeneratorState a = fresh(AcousticTestSignal::pinkNoise);
    GeneratorState b = fresh(AcousticTestSignal::pinkNoise);
    const std::vector<float> first = renderFrames(a, 20000);
    std::vector<float> second;
    // Ten blocks of 2000 are set against one of 20000: the noise must not depend on the block
    // size.
    for (int i = 0; i < 10; ++i) {
        const std::vector<float> part = renderFrames(b, 2000);
        second.insert(second.end(), part.begin(), part.end());
    }
    EXPECT_EQ(first, second);
    for (int64_t f = 0; f < 20000; ++f) ASSERT_EQ(L(first, f), R(first, f));
}

TEST(AcousticTestBenchSynthesizer, SweepReadOutsFollowTheRenderedFrames) {
    GeneratorState sweep = fresh(AcousticTestSignal::logSweep);
    EXPECT_EQ(sweep.currentSweepProgress(), 0.0);
    EXPECT_DOUBLE_EQ(*sweep.currentSweepFrequencyHz(), 20.0);
    renderFrames(sweep, 96000);
    // The sweep is logarithmic over three decades, so each third of its 288000 frames multiplies
    // the frequency by ten: 20, 200, 2000, 20000.
    EXPECT_EQ(S::frequencyLabel(*sweep.currentSweepFrequencyHz()), "200 Hz");
    renderFrames(sweep, 96000);
    EXPECT_EQ(S::frequencyLabel(*sweep.currentSweepFrequencyHz()), "2.0 kHz");
    EXPECT_NEAR(sweep.currentSweepProgress(), 192000.0 / 287999.0, 1e-12);
    for (AcousticTestSignal signal : {AcousticTestSignal::leftCheck, AcousticTestSignal::rightCheck,
                                      AcousticTestSignal::pinkNoise}) {
        GeneratorState endless = fresh(signal);
        renderFrames(endless, 1000);
        EXPECT_FALSE(endless.currentSweepFrequencyHz()) << toRaw(signal);
        EXPECT_EQ(endless.currentSweepProgress(), 0.0) << toRaw(signal);
    }
}

TEST(AcousticTestBenchSynthesizer, FrequencyLabels) {
    // Values are held to 20 to 20000 Hz, and non-finite ones read 20 Hz, even positive infinity.
    // The unit is chosen before rounding: 999.5 is below 1000, so it becomes 1000 Hz and not 1.0
    // kHz.
    const std::pair<double, const char*> cases[] = {
        {5, "20 Hz"},       {std::numeric_limits<double>::quiet_NaN(), "20 Hz"}, {20, "20 Hz"},
        {440.5, "441 Hz"},  {999.4, "999 Hz"},  {999.5, "1000 Hz"},  {1000, "1.0 kHz"},
        {25000, "20.0 kHz"}, {std::numeric_limits<double>::infinity(), "20 Hz"},
    };
    for (const auto& [hz, text] : cases) EXPECT_EQ(S::frequencyLabel(hz), text) << hz;
}

TEST(AcousticTestBenchSynthesizer, SignalsRoundTripTheirRawValues) {
    for (AcousticTestSignal signal : allAcousticTestSignals) {
        EXPECT_EQ(acousticTestSignalFromRaw(toRaw(signal)), signal);
    }
    EXPECT_FALSE(acousticTestSignalFromRaw("sweep"));
}
