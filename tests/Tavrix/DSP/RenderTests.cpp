/*
 * Drives a DSPProcessor through whole render cycles on in-memory buffers and checks the samples
 * and render state that result. A test sets up the processor, fills an interleaved float32 input,
 * calls renderCycle and then inspects the output. The processor carries state from one cycle to
 * the next, such as its look-ahead delay, silence count and bypass fade, so the number and order
 * of cycles matter as much as the signal.
 */
#include "Tavrix/DSP/DSPProcessor.hpp"
#include "Tavrix/DSP/SVFDesign.hpp"
#include "Tavrix/DSP/SlotToneSpec.hpp"
#include "Platform/Dispatch/DataOrSource.hpp"
#include "Platform/Dispatch/ManualDispatch.hpp"
#include "RenderBuffers.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <vector>

using namespace tavrix;
using tavrix::test::BufferSet;
using tavrix::test::renderCycle;

namespace {

/// Fills a float32 stereo buffer with f(frame index across cycles) on both channels.
void fillStereo(BufferSet& in, int frames, long firstFrame, const std::function<float(long)>& f) {
    float* x = in.floats(0);
    for (int i = 0; i < frames; ++i) x[2 * i] = x[2 * i + 1] = f(firstFrame + i);
}

// Captures by value, so the returned function stays valid after the call. The phase comes from the
// absolute frame index, which keeps the wave continuous across cycles; at the defaults one period
// is 48 frames.
std::function<float(long)> sine(double amplitude, double freq = 1000, double rate = 48000) {
    return [=](long i) { return float(amplitude * std::sin(2 * std::numbers::pi * freq * double(i) / rate)); };
}

SVFCoeffs peaking(double freq, double gain) {
    EQBand b;
    b.type = FilterType::peaking;
    b.freq = freq;
    b.q = 1;
    b.gain = gain;
    b.enabled = true;
    return makeBandSVFCoeffs(b, 48000);
}

TEST(Render, aNonFiniteInputSampleIsZeroInItsOwnChannelAndFrameOnly) {
    // Unity gain reads the tap in place; 0.5 goes through the mix stage, with or without the
    // slot's tone filters (the bad sample arrives once the gain has settled).
    struct Case {
        float gain;
        bool tone;
    };
    for (const Case c : {Case{1.0f, false}, Case{0.5f, false}, Case{0.5f, true}}) {
        const float gain = c.gain;
        DSPProcessor withNaN, withZero;
        for (DSPProcessor* p : {&withNaN, &withZero}) {
            // Both processors get identical settings, so a difference in output can only come from
            // the one sample changed below.
            p->updateMixerShadow(std::nullopt, [&](MixerShadow& w) {
                w.slotGains[0] = gain;
                if (c.tone) w.slotTones[0] = makeSlotToneSpec(3, -2, 4, 48000);
                ++w.snapGainsEpoch;
            });
        }
        BufferSet in({{2, 512, 4}});
        BufferSet outNaN({{2, 512, 4}}), outZero({{2, 512, 4}});
        for (int cycle = 0; cycle < 8; ++cycle) {
            fillStereo(in, 512, cycle * 512L, sine(0.5));
            const bool bad = cycle == 5;
            // Index 200 is the left sample of frame 100. Cycle 5 leaves two further cycles in
            // which a NaN kept in the processor's state would still show.
            if (bad) in.floats(0)[2 * 100] = std::numeric_limits<float>::quiet_NaN();
            renderCycle(withNaN, in.list(), outNaN.list());
            // The input buffer is shared, so the NaN has to be replaced by zero after the first
            // render and before the second.
            if (bad) in.floats(0)[2 * 100] = 0;
            renderCycle(withZero, in.list(), outZero.list());
            // Comparing bytes demands exact equality over both channels, so neither a neighbouring
            // frame nor the right channel may be disturbed.
            ASSERT_EQ(outNaN.bytes(0), outZero.bytes(0)) << "gain " << gain << (c.tone ? " with tone" : "") << " cycle " << cycle;
        }
        // The right channel of that frame still plays (86 frames later, through the look-ahead).
        EXPECT_NE(outZero.floats(0)[2 * 14 + 1], 0.0f);
    }
}

// Both cases use cycles of 10 ms, so twice the rate is a whole number of cycles: 96000 / 480 and
// 88200 / 441 are both 200.
struct GateCase {
    double rate;
    int cycleFrames;
};

TEST(Render, theSilenceGateEngagesOnlyAfterTwiceTheRateInFramesOfSilence) {
    for (const GateCase c : {GateCase{48000, 480}, GateCase{44100, 441}}) {
        DSPProcessor p;
        p.updateDSPShadow(std::nullopt, [&](DSPParamSlot& w) {
            w.sampleRate = c.rate;
            ++w.resetEpoch;
        });
        // Below the silence threshold of 1e-7 but not zero, so a processed cycle is told
        // apart from a gated one.
        BufferSet in({{2, c.cycleFrames, 4}});
        fillStereo(in, c.cycleFrames, 0, [](long) { return 5e-8f; });
        BufferSet out({{2, c.cycleFrames, 4}});
        const int cyclesToGate = int(2 * c.rate) / c.cycleFrames; // 200
        for (int cycle = 0; cycle < cyclesToGate; ++cycle) {
            renderCycle(p, in.list(), out.list());
            ASSERT_NE(out.floats(0)[2 * c.cycleFrames - 1], 0.0f) << "processed at cycle " << cycle;
        }
        // All 200 cycles were processed and the run now stands exactly at the limit, for example
        // 96000 frames at 48 kHz.
        ASSERT_EQ(p.renderState().silenceRunFrames, std::uint64_t(2 * c.rate));
        // This cycle starts with the run at the limit, not beyond it, and must still be processed.
        // The next one starts 480 frames past it (441 at 44.1 kHz) and is the first to be gated.
        renderCycle(p, in.list(), out.list());
        EXPECT_NE(out.floats(0)[2 * c.cycleFrames - 1], 0.0f) << "at exactly 2 x rate still processed";
        renderCycle(p, in.list(), out.list());
        EXPECT_EQ(out.bytes(0), std::vector<unsigned char>(out.bytes(0).size(), 0)) << c.rate;
        EXPECT_TRUE(p.renderState().didResetForSilence);

        // The first chunk that reaches 1e-7 leaves the gate again.
        fillStereo(in, c.cycleFrames, 0, [](long) { return 1e-6f; });
        // The gate has to open within this same cycle: the flag clears and the cycle's last sample
        // is already audible, with no extra silent cycle in between.
        renderCycle(p, in.list(), out.list());
        EXPECT_FALSE(p.renderState().didResetForSilence);
        EXPECT_NE(out.floats(0)[2 * c.cycleFrames - 1], 0.0f);
    }
}

TEST(Render, bypassReachesTheDrySignalAfter384FramesWithTheLookaheadLatencyHeld) {
    DSPProcessor p;
    p.updateDSPShadow(std::nullopt, [](DSPParamSlot& w) {
        w.limiter = false;
        w.bandCount = 1;
        w.bandKeys[0] = 7;
        // A 12 dB boost at the test tone's own frequency makes the processed signal about four
        // times the dry one, so the two are easy to tell apart.
        w.coeffs[0] = peaking(1000, 12);
    });
    constexpr int cycle = 512, before = 4, after = 3;
    BufferSet in({{2, cycle, 4}});
    BufferSet out({{2, cycle, 4}});
    std::vector<float> input, output;
    for (int c = 0; c < before + after; ++c) {
        // The switch is made before cycle 4 is rendered, so the first affected input frame is 4 *
        // 512 = 2048.
        if (c == before) p.updateDSPShadow(std::nullopt, [](DSPParamSlot& w) { w.bypass = true; });
        fillStereo(in, cycle, long(c) * cycle, sine(0.1));
        renderCycle(p, in.list(), out.list());
        EXPECT_EQ(p.atomicLookaheadSamples.load(), 86u) << "cycle " << c;
        for (int i = 0; i < cycle; ++i) {
            input.push_back(in.floats(0)[2 * i]);
            output.push_back(out.floats(0)[2 * i]);
        }
    }
    const int toggle = before * cycle, latency = 86;
    // Output frame 1948 belongs to input frame 1862, where the sine is about -0.097; boosted by 12
    // dB it would be about -0.38, far outside the 0.05 margin.
    EXPECT_GT(std::fabs(output[toggle - 100] - input[toggle - 100 - latency]), 0.05f) << "processed before";
    EXPECT_NE(output[toggle + latency + 382], input[toggle + 382]) << "still fading at frame 383";
    // Index 383 is the 384th frame after the toggle. From there on the delayed input must come
    // back exactly, so the fade may leave no residue of the processed signal.
    for (int j = 383; toggle + latency + j < int(output.size()); ++j) {
        ASSERT_EQ(output[toggle + latency + j], input[toggle + j]) << "frame " << j << " after the toggle";
    }
    EXPECT_TRUE(p.renderState().bypassEQParked);
    EXPECT_EQ(p.renderState().activeSlotMask, 0u);
}

// outputFrames holds one length for each output buffer. The test takes the frames written from the
// first entry, so the shortest buffer has to come first.
struct TailCase {
    const char* name;
    int inputFrames;
    std::vector<int> outputFrames;
    bool stacked;
};

TEST(Render, everyOutputFrameBeyondTheFramesWrittenIsZeroed) {
    const TailCase cases[] = {
        {"output longer than input", 256, {512}, false},
        // Written: 300 frames (the shorter output); the longer output must not keep frames
        // 300...399 from before.
        {"outputs of different lengths", 400, {300, 512}, true},
    };
    for (const TailCase& c : cases) {
        DSPProcessor p;
        p.configureFormat(StreamSampleFormat::float32, StreamSampleFormat::float32, 0, c.stacked);
        BufferSet in({{2, c.inputFrames, 4}});
        fillStereo(in, c.inputFrames, 0, [](long) { return 0.5f; });
        std::vector<tavrix::test::BufferShape> shapes;
        for (const int frames : c.outputFrames) shapes.push_back({2, frames, 4});
        // The outputs start out filled with 0x7F bytes, which read as float32 are about 3.4e38, so
        // a tail that was not cleared cannot pass for silence.
        BufferSet out(shapes, 0x7F);
        renderCycle(p, in.list(), out.list());
        const int written = std::min(c.inputFrames, c.outputFrames[0]);
        for (std::size_t b = 0; b < c.outputFrames.size(); ++b) {
            const float* x = out.floats(int(b));
            // The last written frame is checked because the look-ahead delays the signal and the
            // first frames do not carry it yet.
            EXPECT_NEAR(x[2 * (written - 1)], 0.5f, 1e-6f) << c.name << ": signal in buffer " << b;
            // In the second case this covers samples 600 to 1023 of the longer buffer and nothing
            // in the shorter one, which is filled to its end.
            for (int i = 2 * written; i < 2 * c.outputFrames[b]; ++i) {
                ASSERT_EQ(x[i], 0.0f) << c.name << ": buffer " << b << " sample " << i;
            }
        }
    }
}

TEST(Render, theSoftStandbyWakeFiresOnTheFirstAudibleCycleOncePerArming) {
    dispatch::ManualDispatch manual;
    DSPProcessor p;
    auto source = dispatch::DataOrSource::create(dispatch::Queue::main());
    ASSERT_NE(source, nullptr);
    int wakes = 0;
    source->setEventHandler([&] { ++wakes; });
    source->resume();
    p.installSoftStandbyWakeSource(source);
    p.atomicSoftStandbyWakeArmed.store(1);

    BufferSet in({{2, 256, 4}});
    BufferSet out({{2, 256, 4}});
    // The first level is too quiet to wake, the second wakes, and the third is just as loud but
    // finds the wake already spent.
    for (const float level : {5e-5f, 0.2f, 0.2f}) {
        fillStereo(in, 256, 0, [=](long) { return level; });
        renderCycle(p, in.list(), out.list());
        // Runs the queued handler now, so the count is up to date before it is checked. The count
        // is cumulative and stays at 1 in the third cycle.
        manual.runUntilIdle();
        EXPECT_EQ(wakes, level < 1e-4f ? 0 : 1) << level;
    }
    EXPECT_EQ(p.atomicSoftStandbyWakeArmed.load(), 0u);
    // Detaches the source while wakes, which its handler holds by reference, is still alive.
    p.removeSoftStandbyWakeSource();
}

} // namespace
