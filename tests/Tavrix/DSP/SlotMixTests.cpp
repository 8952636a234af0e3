/*
 * Drives the slot mixer on known input buffers and checks the mix, the slot peaks and the filter
 * state it leaves behind. A test queues parameters through updateMixerShadow, has them taken,
 * fills a BufferSet, and then either mixes single chunks through the helper mix or runs a whole
 * renderCycle. Gains, filter states and peaks live in the processor's render state and carry over
 * from one chunk to the next, so the order of calls is part of each test.
 */
#include "Tavrix/DSP/DSPProcessor.hpp"
#include "TestSupport/DSPProcessorTestAccess.hpp"
#include "TavrixShared/Protocol/SharedTelemetryRegion.hpp"
#include "Tavrix/DSP/SampleCodec.hpp"
#include "Tavrix/DSP/SlotToneSpec.hpp"
#include "RenderBuffers.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <vector>

using namespace tavrix;
using tavrix::test::BufferSet;
using tavrix::test::BufferShape;

namespace {

constexpr double rate = 48000;

/// A processor whose mixer parameters have been taken, as at the start of a render cycle.
std::unique_ptr<DSPProcessor> mixer(const std::function<void(MixerShadow&)>& assign) {
    auto p = std::make_unique<DSPProcessor>();
    p->updateMixerShadow(std::nullopt, [&](MixerShadow& w) {
        assign(w);
        // A changed epoch makes the gains jump to their targets. Tests that want a glide call
        // updateMixerShadow again without touching it.
        ++w.snapGainsEpoch;
    });
    p->takePendingDSPSlot();
    return p;
}

/// Fills every channel of buffer b with f(frame, channel), encoded in `format`.
void fill(BufferSet& in, int b, int channels, int frames, StreamSampleFormat format,
          const std::function<double(int, int)>& f) {
    const int bps = bytesPerSample(format);
    std::uint64_t dither = 0;
    for (int i = 0; i < frames; ++i) {
        for (int k = 0; k < channels; ++k) {
            // Frames are interleaved: for 16-bit stereo, frame 3 of channel 1 starts at byte (3 *
            // 2 + 1) * 2 = 14.
            encodeSample(f(i, k), format, in.bytes(b).data() + (long(i) * channels + k) * bps, dither);
        }
    }
}

/// One mix chunk of n frames from frame `offset`, slots as many as the processor has.
const float* mix(DSPProcessor& p, BufferSet& in, int n, StreamSampleFormat format = StreamSampleFormat::float32,
                 bool planarSingleSlot = false, int offset = 0) {
    p.mixSlots(*in.list(), 0, p.renderState().localSlotCount, planarSingleSlot, format, bytesPerSample(format), offset, n,
               p.takenMixer().captureMixerPeaks);
    // The chunk sits at the start of the scratch whatever its offset in the input. The next mix on
    // the same processor writes there again, so read or copy the samples first.
    return p.renderState().mixScratch.data();
}

// At 12 kHz the sine repeats every four frames as 0, 0.5, 0, -0.5, so its sample peak is the full
// 0.5.
double tone(double freq, int i) { return 0.5 * std::sin(2 * std::numbers::pi * freq * i / rate); }

TEST(SlotMix, aMonoTapIsReadAsOneChannelThatReachesBothSides) {
    struct Case {
        const char* what;
        StreamSampleFormat format;
        float gain;
        bool tone;
    };
    const Case cases[] = {
        {"float32 at unity", StreamSampleFormat::float32, 1.0f, false},
        {"int16 at half gain", StreamSampleFormat::int16, 0.5f, false},
        {"float32 through the tone filter", StreamSampleFormat::float32, 1.0f, true},
    };
    for (const Case& c : cases) {
        auto p = mixer([&](MixerShadow& w) {
            w.slotGains[0] = c.gain;
            if (c.tone) w.slotTones[0] = makeSlotToneSpec(4, -3, 5, rate);
        });
        BufferSet in({{1, 64, bytesPerSample(c.format)}});
        fill(in, 0, 1, 64, c.format, [](int i, int) { return (i % 7) * 0.1 - 0.3; });
        const float* m = mix(*p, in, 64, c.format);
        for (int i = 0; i < 64; ++i) {
            EXPECT_EQ(m[2 * i], m[2 * i + 1]) << c.what << " frame " << i;
            if (!c.tone) {
                // The expected value is decoded from the encoded bytes, so the rounding to 16 bits
                // is the same on both sides.
                const float x = decodeSample(in.bytes(0).data() + i * bytesPerSample(c.format), c.format);
                EXPECT_EQ(m[2 * i], x * c.gain) << c.what << " frame " << i;
            }
        }
        // Frame 11 holds (11 % 7) * 0.1 - 0.3 = 0.1. Without this check, two silent channels would
        // also count as equal.
        EXPECT_NE(m[2 * 11], 0.0f) << c.what;
    }
}

TEST(SlotMix, everySlotsPeakIsStoredAfterItsGainOnEveryPath) {
    // Slot 0 takes the vector path, slot 1 (mono) the per-frame one, slot 2 the tone filter and
    // slot 3 is still gliding to its gain.
    auto p = mixer([](MixerShadow& w) {
        w.slotCount = 4;
        w.captureMixerPeaks = true;
        w.slotGains = {0.5f, 0.25f, 1.0f, 0.8f};
        w.slotTones[2] = makeSlotToneSpec(0, 0.5, 0, rate);
    });
    // The epoch stays as it is, so slot 3 starts at 0.8 and moves towards 0.4 during the mix.
    p->updateMixerShadow(std::nullopt, [](MixerShadow& w) { w.slotGains[3] = 0.4f; });
    p->takePendingDSPSlot();
    BufferSet in({{2, 256, 4}, {1, 256, 4}, {2, 256, 4}, {2, 256, 4}});
    const double levels[] = {1.0, 0.6, 0.01, 0.5};
    for (int s = 0; s < 4; ++s) {
        const double level = levels[s];
        fill(in, s, s == 1 ? 1 : 2, 256, StreamSampleFormat::float32, [=](int i, int) { return i == 200 ? level : 0.0; });
    }
    std::fill(tavrix::test::writableRenderState(*p).localSlotPeaks.begin(), tavrix::test::writableRenderState(*p).localSlotPeaks.end(), 0.0f);
    mix(*p, in, 256);
    EXPECT_EQ(p->renderState().localSlotPeaks[0], 0.5f);
    EXPECT_EQ(p->renderState().localSlotPeaks[1], float(0.6f * 0.25f));
    EXPECT_NEAR(p->renderState().localSlotPeaks[2], 0.01f, 0.002f) << "after the filter";
    // With the 5 ms ramp, the gain at frame 200 is about 0.4 + 0.4 * exp(-201 / 240) = 0.57, so
    // the 0.5 impulse peaks near 0.29. The bounds are the same impulse at the final gain, 0.2, and
    // at the starting gain, 0.4.
    EXPECT_GT(p->renderState().localSlotPeaks[3], 0.2f) << "at its gliding gain";
    EXPECT_LT(p->renderState().localSlotPeaks[3], 0.4f);

    // A later chunk keeps the larger peak of the cycle.
    fill(in, 0, 2, 256, StreamSampleFormat::float32, [](int i, int) { return i == 3 ? 0.2 : 0.0; });
    mix(*p, in, 256);
    EXPECT_EQ(p->renderState().localSlotPeaks[0], 0.5f);
}

TEST(SlotMix, aRenderPublishesEverySlotsPeakToTheMixerMeters) {
    auto p = std::make_unique<DSPProcessor>();
    p->updateMixerShadow(std::nullopt, [](MixerShadow& w) {
        w.slotCount = 3;
        w.captureMixerPeaks = true;
        w.slotGains[0] = 0.5f;
        w.slotGains[1] = 0.004f;
        w.slotGains[2] = 0.25f;
        ++w.snapGainsEpoch;
    });
    BufferSet in({{2, 256, 4}, {2, 256, 4}, {2, 256, 4}});
    for (int s = 0; s < 3; ++s) {
        fill(in, s, 2, 256, StreamSampleFormat::float32, [](int i, int) { return i == 9 ? 1.0 : 0.0; });
    }
    BufferSet out({{2, 256, 4}});
    tavrix::test::renderCycle(*p, in.list(), out.list());
    const std::vector<float> peaks = p->telemetryRegion().peekSlotPeaks(3);
    EXPECT_EQ(peaks, (std::vector<float>{0.5f, 0.004f, 0.25f}));
    // Bits 0 and 2 are set. Slot 1 peaks at 0.004 and misses the threshold.
    EXPECT_EQ(p->atomicCoreRecentPeakSlotMask.load(), 0b101u) << "slots above 0.005";
}

TEST(SlotMix, aDuckedSlotReachesTheMixOnlyThroughTheWarmDuckingLowPass) {
    // 12 kHz is far above the low-pass: straight into the mix it would keep its level.
    for (const bool ducked : {false, true}) {
        auto p = mixer([&](MixerShadow& w) {
            w.slotCount = 2;
            // Bit 1 stands for slot 1. Warm ducking is on in both passes, so the mask alone makes
            // the difference.
            w.slotDuckedMask = ducked ? 0b10 : 0;
            w.warmDuckingEnabled = true;
        });
        ASSERT_EQ(p->renderState().bgDuckRunning, ducked);
        BufferSet in({{2, 1024, 4}, {2, 1024, 4}});
        fill(in, 0, 2, 1024, StreamSampleFormat::float32, [](int, int) { return 0.0; });
        fill(in, 1, 2, 1024, StreamSampleFormat::float32, [](int i, int) { return tone(12000, i); });
        const float* m = mix(*p, in, 1024);
        double peak = 0;
        // The first 512 frames are left out to let the low-pass settle. The index runs over
        // interleaved samples, so both channels are covered.
        for (int i = 2 * 512; i < 2 * 1024; ++i) peak = std::max(peak, std::fabs(double(m[i])));
        if (ducked) {
            EXPECT_LT(peak, 0.05) << "low-passed";
            EXPECT_EQ(p->renderState().bgDuckScratch.data()[2 * 700], in.floats(1)[2 * 700]) << "the ducked sub-mix";
        } else {
            EXPECT_NEAR(peak, 0.5, 1e-3);
        }
    }
}

TEST(SlotMix, aGainChangeGlidesWithTheSlotRampAcrossChunks) {
    auto p = mixer([](MixerShadow& w) { w.slotGains[0] = 1.0f; });
    p->updateMixerShadow(std::nullopt, [](MixerShadow& w) { w.slotGains[0] = 0.0f; });
    p->takePendingDSPSlot();
    BufferSet in({{2, 4096, 4}});
    // A constant 1.0 makes each mixed sample equal to the gain applied to it.
    fill(in, 0, 2, 4096, StreamSampleFormat::float32, [](int, int) { return 1.0; });

    const float c = p->renderState().slotGainRampCoeff;
    std::vector<float> heard;
    for (int offset = 0; offset < 4096; offset += 256) {
        const float* m = mix(*p, in, 256, StreamSampleFormat::float32, false, offset);
        for (int i = 0; i < 256; ++i) heard.push_back(m[2 * i]);
    }
    float g = 1.0f;
    for (int i = 0; i < 8; ++i) {
        // The gain steps before it is applied, so the first frame is already at 1 - c and frame
        // 239 has had 240 steps, which is 5 ms.
        g += (0.0f - g) * c;
        EXPECT_EQ(heard[std::size_t(i)], g) << "frame " << i;
    }
    EXPECT_NEAR(heard[239], std::exp(-1.0), 2e-3) << "a 5 ms time constant";
    EXPECT_GT(heard[256], 0.0f) << "the next chunk goes on from where the last one ended";
    EXPECT_LT(heard[256], heard[255]);
    // The distance to the target is checked at chunk ends. At frame 2048 it is about exp(-2048 /
    // 240) = 2e-4, still too far, and at 2304 about 7e-5, so the glide ends there: frame 2150 is
    // heard and frame 2400 isn't.
    EXPECT_GT(heard[2150], 0.0f) << "still gliding at 45 ms";
    EXPECT_EQ(heard[2400], 0.0f) << "within 1e-4 by the end of the chunk at 48 ms, then silent";
    EXPECT_EQ(p->renderState().localCurrentGains[0], 0.0f);
}

TEST(SlotMix, aSlotOwningTwoMonoBuffersIsReadAsLeftAndRight) {
    struct Case {
        const char* what;
        std::vector<BufferShape> buffers;
        int bufferCount;
        bool planarSingleSlot;
        StreamSampleFormat format;
        float left, right;
    };
    // With planarSingleSlot the count of 1 doesn't limit the slot: its first two buffers still
    // become left and right, and the third, filled with 0.5, must not be heard.
    const Case cases[] = {
        {"two buffers owned", {{1, 32, 4}, {1, 32, 4}}, 2, false, StreamSampleFormat::float32, 0.25f, 0.75f},
        {"int16 two buffers owned", {{1, 32, 2}, {1, 32, 2}}, 2, false, StreamSampleFormat::int16, 0.25f, 0.75f},
        {"the one slot owns every buffer", {{1, 32, 4}, {1, 32, 4}, {1, 32, 4}}, 1, true, StreamSampleFormat::float32,
         0.25f, 0.75f},
        // With no second buffer left, the one there is read as an interleaved mono tap.
        {"only one buffer left", {{1, 32, 4}}, 2, false, StreamSampleFormat::float32, 0.25f, 0.25f},
    };
    for (const Case& c : cases) {
        auto p = mixer([&](MixerShadow& w) { w.slotBufferCounts[0] = c.bufferCount; });
        BufferSet in(c.buffers);
        for (std::size_t b = 0; b < c.buffers.size(); ++b) {
            fill(in, int(b), 1, 32, c.format, [&](int, int) { return b == 0 ? 0.25 : (b == 1 ? 0.75 : 0.5); });
        }
        const float* m = mix(*p, in, 32, c.format, c.planarSingleSlot);
        for (int i = 0; i < 32; ++i) {
            EXPECT_EQ(m[2 * i], c.left) << c.what << " frame " << i;
            EXPECT_EQ(m[2 * i + 1], c.right) << c.what << " frame " << i;
        }
    }
}

TEST(SlotMix, aMutedSlotClearsItsToneOnceSoItsUnmuteStartsFromSilence) {
    const auto toned = [](float gain) {
        return mixer([=](MixerShadow& w) {
            w.slotGains[0] = gain;
            w.slotTones[0] = makeSlotToneSpec(9, 0, -6, rate);
        });
    };
    BufferSet in({{2, 512, 4}});
    fill(in, 0, 2, 512, StreamSampleFormat::float32, [](int i, int) { return tone(80, i); });

    // One slot has played and then glided down to silence, the other has only ever been muted.
    auto played = toned(1.0f);
    mix(*played, in, 512);
    // Makes sure there is filter memory to clear; otherwise the reset checks below would pass
    // without a reset.
    ASSERT_NE(played->renderState().localSlotToneStates[0].ic1[0], 0.0);
    played->updateMixerShadow(std::nullopt, [](MixerShadow& w) { w.slotGains[0] = 0.0f; });
    played->takePendingDSPSlot();
    // 4096 frames are about 85 ms. The gain reaches zero at the end of the fifth chunk, frame
    // 2560, which leaves three fully muted chunks for the reset.
    for (int chunk = 0; chunk < 8; ++chunk) mix(*played, in, 512);
    auto fresh = toned(0.0f);
    mix(*fresh, in, 512);
    for (DSPProcessor* p : {played.get(), fresh.get()}) {
        EXPECT_EQ(p->renderState().mixScratch.data()[2 * 100], 0.0f) << "a muted slot adds nothing";
        EXPECT_TRUE(p->renderState().localSlotToneMutedReset[0]);
        EXPECT_TRUE(p->renderState().localSlotToneRunning[0]);
    }
    for (int f = 0; f < 3; ++f) EXPECT_EQ(played->renderState().localSlotToneStates[f], SVFStereoState{}) << "band " << f;

    // Unmuted, both glide in from the same clean state.
    std::vector<float> heard[2];
    int k = 0;
    for (DSPProcessor* p : {played.get(), fresh.get()}) {
        p->updateMixerShadow(std::nullopt, [](MixerShadow& w) { w.slotGains[0] = 0.8f; });
        p->takePendingDSPSlot();
        const float* m = mix(*p, in, 512);
        heard[k++].assign(m, m + 2 * 512);
        // The flag marks a reset already done during the present mute, so it drops on the unmute.
        EXPECT_FALSE(p->renderState().localSlotToneMutedReset[0]);
    }
    // Exact equality over all samples: filter memory left from the earlier playing would show up
    // here.
    EXPECT_EQ(heard[0], heard[1]);
    EXPECT_NE(heard[0][2 * 300], 0.0f);
}

} // namespace
