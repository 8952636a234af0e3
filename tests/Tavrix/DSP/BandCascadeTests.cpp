/*
 * Tests the equaliser's band filters at two levels: the kernel for a single dynamic band, called
 * directly, and the cascade inside a DSPProcessor. The kernel tests pass interleaved stereo blocks
 * through processDynamicBand, which works in place and carries detector, filter and ramp state
 * from call to call. The cascade tests publish parameters through the shadow slot, let the
 * processor take them, and then inspect its audio, render state or telemetry. Some checks allow a
 * tolerance in dB; those on splitting, recorded output and the two cascade paths demand identical
 * bits, so reordering floating-point operations can fail them.
 */
#include "Tavrix/DSP/BandCascadeKernels.hpp"
#include "Tavrix/DSP/DSPProcessor.hpp"
#include "TestSupport/DSPProcessorTestAccess.hpp"
#include "TavrixShared/Protocol/SharedTelemetryRegion.hpp"
#include "Tavrix/DSP/SVFDesign.hpp"
#include "RenderBuffers.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

using namespace tavrix;

namespace {

constexpr double fs = 48000;

// The static gain is 0 dB, so a level change measured through this band comes from its dynamic
// part alone.
EQBand dynamicPeak(double rangeDB, double thresholdDB) {
    EQBand b;
    b.type = FilterType::peaking;
    b.freq = 1000;
    b.q = 1;
    b.gain = 0;
    b.enabled = true;
    b.dynamicRangeDB = rangeDB;
    b.dynamicThresholdDB = thresholdDB;
    return b;
}

// For amplitude ratios: a ratio of 0.5 gives about -6.02 dB.
double dB(double ratio) { return 20 * std::log10(ratio); }

struct DynamicCase {
    double inputDBFS;
    double expectedChangeDB;
};

// The change is checked in three places: the smoothed value, the published value and the audio
// itself. The tone sits on the band's centre frequency, where a peaking filter applies its full
// gain, so the audio must show the same figure.
TEST(DynamicBand, aPeakingBandCutsBy2To1AboveItsThresholdWithinItsRange) {
    // Range -6 dB, threshold -24 dBFS: 24 dB over asks for 12 and is held at the range; 2 dB
    // over lies in the soft knee, (2 + 3)^2 / 12 / 2 = 1.0417 dB; 3 dB under asks for nothing.
    const DynamicCase cases[] = {{0, -6}, {-22, -25.0 / 24}, {-27, 0}};
    for (const DynamicCase& c : cases) {
        DynamicBandRTState rt;
        rt.spec = makeDynamicBandSpec(dynamicPeak(-6, -24), 0, fs);
        ASSERT_TRUE(rt.spec.active);
        SVFStereoState state;
        SVFCoeffs current = makeDynamicGainSVFCoeffs(rt.spec, 0);
        int ramp = 0;

        // The level is that of the sine's peak: -22 dBFS gives an amplitude of about 0.079.
        const double A = std::pow(10, c.inputDBFS / 20);
        std::vector<double> block(2 * 480);
        double inPeak = 0, outPeak = 0;
        for (int b = 0; b < 200; ++b) { // 2 s in blocks of 10 ms
            for (int i = 0; i < 480; ++i) {
                // The phase runs on across blocks through b * 480 + i. At 48 samples per cycle,
                // some samples fall exactly on the peaks, so the measured input peak is the true
                // one.
                const double x = A * std::sin(2 * std::numbers::pi * 1000 * double(b * 480 + i) / fs);
                block[2 * i] = block[2 * i + 1] = x;
                // Peaks are taken over the last 0.5 s only, after 1.5 s for the detector and gain
                // to settle. The input peak is read here because processing overwrites the block.
                if (b >= 150) inPeak = std::max(inPeak, std::fabs(x));
            }
            processDynamicBand(block.data(), 480, rt, state, current, ramp, fs);
            if (b >= 150) {
                for (int i = 0; i < 480; ++i) outPeak = std::max(outPeak, std::fabs(block[2 * i]));
            }
        }
        EXPECT_NEAR(rt.smoothedDeltaDB, c.expectedChangeDB, 0.05) << c.inputDBFS;
        EXPECT_NEAR(rt.lastPublishedDeltaDB, c.expectedChangeDB, 0.05) << c.inputDBFS;
        EXPECT_NEAR(dB(outPeak / inPeak), c.expectedChangeDB, 0.1) << c.inputDBFS << " dBFS through the band";
    }
}

TEST(DynamicBand, silenceDecaysTheDetectorToExactlyZero) {
    DynamicBandRTState rt;
    rt.spec = makeDynamicBandSpec(dynamicPeak(-6, -24), 0, fs);
    SVFStereoState state;
    SVFCoeffs current = makeDynamicGainSVFCoeffs(rt.spec, 0);
    int ramp = 0;
    std::vector<double> block(2 * 480);
    // A step of 0.13 rad per sample is about 993 Hz, close to the band's centre, so the detector
    // responds to it.
    for (int i = 0; i < 480; ++i) block[2 * i] = block[2 * i + 1] = std::sin(0.13 * i);
    processDynamicBand(block.data(), 480, rt, state, current, ramp, fs);
    // Without a real change to start from, the zeros below would prove nothing.
    ASSERT_LT(rt.smoothedDeltaDB, -0.5);
    for (int b = 0; b < 2000; ++b) {
        // The block is refilled each time because it holds the previous output; otherwise the
        // filter's ringing would be fed back as input.
        std::fill(block.begin(), block.end(), 0.0);
        processDynamicBand(block.data(), 480, rt, state, current, ramp, fs);
    }
    // Exact comparisons: after 20 s of silence even a tiny remainder in an envelope or a filter
    // state fails.
    EXPECT_EQ(rt.rmsSqEnv, 0.0);
    EXPECT_EQ(rt.peakEnv, 0.0);
    EXPECT_EQ(rt.smoothedDeltaDB, 0.0);
    EXPECT_EQ(rt.sidechainState, SVFStereoState{});
}

/// A dynamic band part-way through a glide towards its static gain, over a stereo input that
/// swells well past the threshold and falls back, processed in calls of given sizes.
struct DynamicRun {
    DynamicBandRTState rt;
    SVFStereoState state;
    SVFCoeffs current;
    int ramp = 0;
    double rate = fs;
    std::vector<double> buffer;

    // Two runs built with the same arguments get identical input, since the noise starts from a
    // fixed seed. That is what allows their outputs to be compared bit for bit.
    DynamicRun(FilterType type, double freq, double rangeDB, double rate, int rampFrames, int frames)
        : ramp(rampFrames), rate(rate), buffer(2 * std::size_t(frames)) {
        EQBand band = dynamicPeak(rangeDB, -30);
        band.type = type;
        band.freq = freq;
        band.gain = 2;
        rt.spec = makeDynamicBandSpec(band, 0, rate);
        // Starts from coefficients made with -4 while the static gain is 2, so a nonzero ramp has
        // a distance to glide.
        current = makeDynamicGainSVFCoeffs(rt.spec, -4);
        std::uint32_t seed = 11;
        for (int i = 0; i < frames; ++i) {
            // Rises from 0 to 0.6 in the middle and falls back: with 3000 frames the top is at
            // frame 1500, about 25 dB above the threshold of -30 dBFS.
            const double swell = 0.6 * std::pow(std::sin(std::numbers::pi * i / frames), 2);
            const double tone = swell * std::sin(2 * std::numbers::pi * freq * i / rate);
            for (int ch = 0; ch < 2; ++ch) {
                // Unsigned arithmetic wraps by definition, so the sequence is the same on each
                // platform. The top 24 bits divided by 2^23, less 1, lie in [-1, 1), and are then
                // scaled to 0.05.
                seed = seed * 1664525u + 1013904223u;
                const double noise = (static_cast<double>(seed >> 8) / 8388608.0 - 1.0) * 0.05;
                // The channels differ in level and in noise, so mixing them up would change the
                // result.
                buffer[2 * i + ch] = (ch ? 0.8 : 1.0) * tone + noise;
            }
        }
    }

    void process(int callFrames) {
        const int frames = int(buffer.size() / 2);
        for (int start = 0; start < frames; start += callFrames) {
            // The last call takes what is left: 3000 frames in calls of 333 make nine full calls
            // and one of 3 frames.
            processDynamicBand(buffer.data() + 2 * start, std::min(callFrames, frames - start), rt, state, current,
                               ramp, rate);
        }
    }
};

// Stricter than ==, as 0.0 and -0.0 count as different.
template <class T> bool sameBits(const T& a, const T& b) { return std::memcmp(&a, &b, sizeof(T)) == 0; }

TEST(DynamicBand, callsSplitAtControlBlockBoundariesGiveTheSameBitsAsOneCall) {
    // Control blocks restart at every call, so splits at multiples of the control block (64
    // frames above 64 kHz) change nothing; the last block of each run is a short one.
    struct SplitCase {
        FilterType type;
        double rate;
        int ramp;
        int callFrames;
    };
    // The ramps end inside a call: 200 frames in calls of 64 end 8 frames into the fourth, so a
    // glide must carry over correctly from one call to the next.
    const SplitCase cases[] = {{FilterType::peaking, 48000, 0, 32},    {FilterType::peaking, 48000, 200, 64},
                               {FilterType::lowshelf, 44100, 150, 96}, {FilterType::highshelf, 96000, 300, 64},
                               {FilterType::peaking, 96000, 0, 192}};
    for (const SplitCase& c : cases) {
        DynamicRun whole(c.type, 900, -6, c.rate, c.ramp, 3000);
        DynamicRun split(c.type, 900, -6, c.rate, c.ramp, 3000);
        whole.process(3000);
        split.process(c.callFrames);
        // Guards against a comparison of two runs in which the dynamic part stayed idle.
        ASSERT_LT(whole.rt.smoothedDeltaDB, -1) << "the band acted";
        EXPECT_EQ(std::memcmp(whole.buffer.data(), split.buffer.data(), sizeof(double) * whole.buffer.size()), 0)
            << c.callFrames;
        // Equal audio is not enough: a difference left in the state would be heard only in later
        // calls.
        EXPECT_TRUE(sameBits(whole.rt.sidechainState, split.rt.sidechainState)) << c.callFrames;
        EXPECT_TRUE(sameBits(whole.rt.rmsSqEnv, split.rt.rmsSqEnv)) << c.callFrames;
        EXPECT_TRUE(sameBits(whole.rt.peakEnv, split.rt.peakEnv)) << c.callFrames;
        EXPECT_TRUE(sameBits(whole.rt.sustainMemory, split.rt.sustainMemory)) << c.callFrames;
        EXPECT_TRUE(sameBits(whole.rt.smoothedDeltaDB, split.rt.smoothedDeltaDB)) << c.callFrames;
        EXPECT_TRUE(sameBits(whole.state, split.state)) << c.callFrames;
        EXPECT_TRUE(sameBits(whole.current, split.current)) << c.callFrames;
        EXPECT_EQ(whole.ramp, split.ramp) << c.callFrames;
    }
}

TEST(DynamicBand, keepsTheRecordedOutputOfASwell) {
    // Recorded from the block-by-block formulation of the kernel; any change of an operation
    // or of the order of operations shows here.
    struct Recorded {
        FilterType type;
        double rangeDB, rate;
        // The call size belongs to the recording. 500 and 333 are not multiples of the control
        // block, so each call ends in a short block, and another size would give other values.
        int ramp, callFrames;
        double out[4][2]; // frames 40, 1100, 1500, 2999
        double rmsSqEnv, peakEnv, sustainMemory, smoothedDeltaDB, detectorIc1, stateIc2, g, k, m1, m2;
    };
    // Hexadecimal literals state each double exactly, without rounding through decimal, which the
    // exact comparisons below depend on.
    const Recorded cases[] = {
        {FilterType::peaking, -6, 48000, 100, 500,
         {{-0x1.8db2fe22ab344p-6, -0x1.b6b2321d905f5p-7}, {-0x1.2ac85947740a8p-2, -0x1.f6ef54da2cf64p-3},
          {0x1.28a49663eca2ap-2, 0x1.df2f1f67e4da2p-3}, {-0x1.19c7c781ece97p-6, 0x1.4976bd6937151p-5}},
         0x1.cbdde3bd079a5p-5, 0x1.7c7031494caa5p-2, 0x1.4ecf7383e9fddp-1, -0x1.7f7467633a2e6p+2,
         0x1.834e80b3eb384p-8, 0x1.327fe4635e2b2p-8, 0x1.e31b8672d9dddp-5, 0x1.42207ad562bedp+0,
         -0x1.dab7626bc5b87p-2, 0x0p+0},
        // A boost at 96 kHz: control blocks of 64 and the low-pass detector of a shelf.
        {FilterType::lowshelf, 9, 96000, 0, 333,
         {{-0x1.84ce1380a3bbp-6, -0x1.a231a9c791e99p-7}, {0x1.4e8a1fd2bab55p-1, 0x1.062f6cfc8b652p-1},
          {-0x1.aa674498612e7p-2, -0x1.57f1025939a2p-2}, {-0x1.9f5474742cd2p-12, 0x1.67fb37a1240a7p-5}},
         0x1.55f9e2dc890a9p-4, 0x1.b25caa96817bfp-2, 0x1.9046b87329ca9p-2, 0x1.120684183c423p+3,
         0x1.e8b21cf7fa9c4p-9, -0x1.dbc88751c1fd8p-14, 0x1.6424d5e977d0bp-6, 0x1p+0, 0x1.ac7c6c142b81ep-1,
         0x1.2fe43ec5a015ap+1},
    };
    // Frame 40 lies within the first case's ramp of 100, 1100 on the rise, 1500 at the top of the
    // swell, and 2999 is the last frame.
    const int frames[] = {40, 1100, 1500, 2999};
    for (const Recorded& c : cases) {
        DynamicRun run(c.type, 900, c.rangeDB, c.rate, c.ramp, 3000);
        run.process(c.callFrames);
        for (int f = 0; f < 4; ++f) {
            EXPECT_EQ(run.buffer[2 * frames[f]], c.out[f][0]) << c.rate << " " << frames[f];
            EXPECT_EQ(run.buffer[2 * frames[f] + 1], c.out[f][1]) << c.rate << " " << frames[f];
        }
        EXPECT_EQ(run.rt.rmsSqEnv, c.rmsSqEnv) << c.rate;
        EXPECT_EQ(run.rt.peakEnv, c.peakEnv) << c.rate;
        EXPECT_EQ(run.rt.sustainMemory, c.sustainMemory) << c.rate;
        EXPECT_EQ(run.rt.smoothedDeltaDB, c.smoothedDeltaDB) << c.rate;
        // The state is sampled rather than compared whole: the left channel for the detector, the
        // right channel for the band's own filter.
        EXPECT_EQ(run.rt.sidechainState.ic1[0], c.detectorIc1) << c.rate;
        EXPECT_EQ(run.state.ic2[1], c.stateIc2) << c.rate;
        EXPECT_EQ(run.current.g, c.g) << c.rate;
        EXPECT_EQ(run.current.k, c.k) << c.rate;
        EXPECT_EQ(run.current.m1, c.m1) << c.rate;
        EXPECT_EQ(run.current.m2, c.m2) << c.rate;
    }
}

// Follows one slot from removal to release: it fades to neutral coefficients, passes audio
// unchanged while its stored state dies away, and is then cleared for another band.
TEST(BandCascade, aRemovedBandFadesToNeutralLeavesTheSignalAloneAndIsFreedOnceRungDown) {
    DSPProcessor p;
    // Publishes zero or one band and takes the slot at once, so the new parameters are in place
    // before the next cascade call. With zero bands, the count alone removes the band, although
    // its key and coefficients are still written.
    const auto publish = [&](int bands) {
        p.updateDSPShadow(std::nullopt, [&](DSPParamSlot& w) {
            w.bandCount = bands;
            w.bandKeys[0] = 5;
            EQBand band;
            band.type = FilterType::peaking;
            band.freq = 200;
            band.q = 4;
            band.gain = 9;
            band.enabled = true;
            w.coeffs[0] = makeBandSVFCoeffs(band, fs);
        });
        p.takePendingDSPSlot();
    };
    publish(1);
    // The cascade works in place on this buffer, so it serves as both input and output.
    double* work = tavrix::test::writableRenderState(p).stereoWorkBuf.data();
    const auto run = [&](int frames, double amplitude) {
        for (int i = 0; i < frames; ++i) work[2 * i] = work[2 * i + 1] = amplitude * std::sin(0.05 * i);
        p.processBandCascade(frames);
    };
    run(1000, 0.5);
    publish(0);
    // The slot is still active although the target no longer contains it, which keeps it processed
    // for the fade.
    ASSERT_EQ(p.renderState().activeSlotMask, 1u);
    ASSERT_EQ(p.renderState().targetActiveMask, 0u);
    // A ramp of 384 frames over chunks of 100 ends inside the fourth chunk.
    for (int chunk = 0; chunk < 4; ++chunk) {
        // Reads 384, 284, 184 and 84 before the four chunks. The last chunk uses up the remaining
        // 84 frames, and the counter must stop at 0, not at -16.
        EXPECT_EQ(p.renderState().svfRampRemaining[0], 384 - 100 * chunk);
        run(100, 0.5);
    }
    EXPECT_EQ(p.renderState().svfRampRemaining[0], 0);
    EXPECT_TRUE(p.renderState().svfCurrentCoeffs[0].isIdentity());

    for (int i = 0; i < 256; ++i) work[2 * i] = work[2 * i + 1] = 0.5 * std::sin(0.05 * i);
    const std::vector<double> before(work, work + 2 * 256);
    p.processBandCascade(256);
    // The slot is still active and its state may be nonzero, yet neutral coefficients must let
    // none of it into the output.
    EXPECT_EQ(std::vector<double>(work, work + 2 * 256), before) << "bit-identical while ringing down";
    // The bound of 200 chunks, about one second at 48 kHz, turns a slot that is never released
    // into a failure instead of an endless loop.
    for (int chunk = 0; chunk < 200 && p.renderState().activeSlotMask != 0; ++chunk) p.processBandCascade(256);
    EXPECT_EQ(p.renderState().activeSlotMask, 0u);
    // Key and state are cleared too, so a band that later takes the slot does not inherit the old
    // filter memory.
    EXPECT_EQ(p.renderState().svfSlotKeys[0], 0u);
    EXPECT_EQ(p.renderState().svfStates[0], SVFStereoState{});
}

// Goes through whole render cycles rather than the kernel, from published parameters to the
// telemetry that a reader sees.
TEST(BandCascade, theRenderPublishesADynamicBandsChangeUnderItsPresetIndex) {
    DSPProcessor p;
    p.updateDSPShadow(std::nullopt, [](DSPParamSlot& w) {
        const EQBand band = dynamicPeak(-6, -24);
        w.bandCount = 4;
        for (int i = 0; i < 4; ++i) w.bandKeys[i] = 10 + std::uint64_t(i);
        // Replaces the 13 from the loop, so the key gives no hint of the index: the change must
        // appear under 3, the index given to the spec.
        w.bandKeys[3] = 20;
        w.coeffs[3] = makeBandSVFCoeffs(band, fs);
        w.dynamicSpecs[3] = makeDynamicBandSpec(band, 3, fs);
    });
    tavrix::test::BufferSet in({{2, 512, 4}});
    tavrix::test::BufferSet out({{2, 512, 4}});
    for (int cycle = 0; cycle < 100; ++cycle) {
        float* x = in.floats(0);
        for (int i = 0; i < 512; ++i) {
            // The phase continues from cycle to cycle. 100 cycles of 512 frames are about 1.07 s,
            // enough for the change to settle.
            x[2 * i] = x[2 * i + 1] = float(0.5 * std::sin(2 * std::numbers::pi * 1000 * (cycle * 512.0 + i) / fs));
        }
        tavrix::test::renderCycle(p, in.list(), out.list());
    }
    // 0.5 is -6 dBFS, 18 dB over: a change of -6 dB held at the range.
    EXPECT_NEAR(p.telemetryRegion().readDynamicBandDeltas(32)[3], -6.0f, 0.05f);
    for (int i = 0; i < 32; ++i) {
        if (i != 3) {
            EXPECT_EQ(p.telemetryRegion().readDynamicBandDeltas(32)[std::size_t(i)], 0.0f) << i;
        }
    }

    p.updateDSPShadow(std::nullopt, [](DSPParamSlot& w) { w.bandCount = 0; });
    // One cycle is enough: a reader must not go on seeing the change of a band that is gone.
    tavrix::test::renderCycle(p, in.list(), out.list());
    EXPECT_EQ(p.telemetryRegion().readDynamicBandDeltas(32)[3], 0.0f) << "withdrawn with the band";
}

} // namespace

// With no ramp running, the cascade must give exactly what filtering the whole buffer through one
// slot after another gives. The reference is computed that way from copies of the processor's own
// state.
TEST(BandCascade, theSteadyStateWavefrontPathMatchesTheSlotBySlotCascadeBitForBit) {
    DSPProcessor p;
    constexpr int bands = 32;
    p.updateDSPShadow(std::nullopt, [&](DSPParamSlot& w) {
        w.bandCount = bands;
        for (int i = 0; i < bands; ++i) {
            EQBand band;
            band.type = i % 3 == 0 ? FilterType::lowshelf : (i % 3 == 1 ? FilterType::peaking : FilterType::highshelf);
            // Runs from 30 Hz to about 8.5 kHz for the last band, below half the sample rate.
            // Types, widths and gains vary too, so that swapping two bands would change the
            // output.
            band.freq = 30.0 * std::pow(1.2, i);
            band.q = 0.7 + 0.1 * (i % 5);
            band.gain = (i % 2 ? 1 : -1) * (1.0 + 0.25 * i);
            band.enabled = true;
            w.bandKeys[i] = 100 + i;
            w.coeffs[i] = makeBandSVFCoeffs(band, fs);
        }
    });
    p.takePendingDSPSlot();
    double* work = tavrix::test::writableRenderState(p).stereoWorkBuf.data();
    std::uint32_t seed = 7;
    // The seed is captured by reference, so successive fills continue the sequence and do not
    // repeat the same noise.
    const auto fill = [&](int frames) {
        for (int i = 0; i < 2 * frames; ++i) {
            seed = seed * 1664525u + 1013904223u;
            work[i] = (static_cast<double>(seed >> 8) / 8388608.0 - 1.0) * 0.5;
        }
    };
    // 4096 frames in all, well beyond a ramp of 384, so the fade-in is over before comparing.
    for (int warm = 0; warm < 8; ++warm) { fill(512); p.processBandCascade(512); }
    for (int s = 0; s < bands; ++s) ASSERT_EQ(p.renderState().svfRampRemaining[s], 0) << "steady state reached";

    // 1 and 3 are fewer frames than there are bands, and 257 is odd, which tests the start and the
    // tail of the path as well as long runs.
    for (int frames : {1, 3, 64, 257, 512, 4096}) {
        fill(frames);
        std::vector<double> expected(work, work + 2 * frames);
        // Copies, taken before the cascade runs: both computations must start from the same input
        // and the same filter memory.
        auto states = p.renderState().svfStates;
        auto coeffs = p.renderState().svfCurrentCoeffs;
        for (int s = 0; s < bands; ++s) {
            int ramp = 0;
            // Target and current coefficients are the same object and the ramp is 0, so the
            // reference filters with constant coefficients.
            processStaticBandSlot(expected.data(), frames, true, states[s], coeffs[s], coeffs[s], ramp);
        }
        p.processBandCascade(frames);
        ASSERT_EQ(std::memcmp(expected.data(), work, sizeof(double) * 2 * frames), 0) << frames;
        // The states must match as well, since the next frame count continues from them.
        ASSERT_EQ(std::memcmp(states.data(), p.renderState().svfStates.data(), sizeof states), 0) << frames;
    }
}
