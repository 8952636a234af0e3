// The render's whole output, meters and slot peaks over a few hundred cycles from start-up,
// held to values recorded once: a restructuring of the render must not change a single bit.
// The kernels pick their instruction set at run time, but every path is bit-identical to the
// portable one (their own tests hold them to it), so one value per setup serves every build.

#include "Tavrix/DSP/DSPProcessor.hpp"
#include "Tavrix/DSP/DynamicBandSpec.hpp"
#include "Tavrix/DSP/FixedBandDesign.hpp"
#include "Tavrix/DSP/SVFDesign.hpp"
#include "Tavrix/DSP/SampleCodec.hpp"
#include "Tavrix/DSP/SlotToneSpec.hpp"
#include "RenderBuffers.hpp"
#include "TestSupport/TelemetryWords.hpp"
#include "TavrixShared/Protocol/SharedTelemetryRegion.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <numbers>
#include <span>
#include <string>
#include <vector>

using namespace tavrix;
using tavrix::test::BufferSet;
using tavrix::test::BufferShape;

namespace {

// Used for the signals and the filter design alike; the recorded hashes hold for this rate alone.
constexpr double rate = 48000;

/// 64-bit FNV-1a.
class Hash {
public:
    // The exclusive or comes before the multiplication, as FNV-1a requires, and the product wraps
    // modulo 2^64. Each byte depends on all those before it, so the order of the calls is part of
    // the result.
    void bytes(const void* data, std::size_t size) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < size; ++i) value_ = (value_ ^ p[i]) * 0x100000001b3ull;
    }
    // Hashes the object's bytes as stored, so the width of the type counts: the same number as a
    // 32-bit or a 64-bit integer gives a different hash.
    template <class T> void value(T v) { bytes(&v, sizeof v); }
    std::uint64_t result() const { return value_; }

private:
    std::uint64_t value_ = 0xcbf29ce484222325ull;
};

/// A programme for slot `slot`: two tones and a little noise from a generator of our own, so
/// the samples do not depend on the standard library's distributions.
double programme(int slot, long frame, int channel) {
    // Frame, slot and channel are mixed into one number with wrapping unsigned arithmetic. No
    // state is kept between calls, so a sample depends on its position alone and buffers can be
    // filled in any order.
    std::uint64_t x =
        std::uint64_t(frame) * 0x9e3779b97f4a7c15ull + std::uint64_t(slot * 2 + channel + 1) * 0xbf58476d1ce4e5b9ull;
    x ^= x >> 31;
    x *= 0x94d049bb133111ebull;
    x ^= x >> 29;
    // The top 53 bits fill a double exactly, giving a value from -0.5 up to but not including 0.5.
    const double noise = double(x >> 11) * 0x1p-53 - 0.5;
    const double t = double(frame) / rate;
    const double f1 = 55.0 * (1 + slot % 5), f2 = 1300.0 + 170.0 * slot;
    // The amplitudes add up to at most 0.45 + 0.2 + 0.05 = 0.7, so a single programme stays below
    // full scale. The channel number shifts the phase of the first tone, which makes left and
    // right differ.
    return 0.45 * std::sin(2 * std::numbers::pi * f1 * t + channel) + 0.2 * std::sin(2 * std::numbers::pi * f2 * t) +
           0.1 * noise;
}

// A shelf at each end and peaks between them. count must be at least 2, since the spacing divides
// by count - 1.
EQBand band(int i, int count, bool dynamic) {
    EQBand b;
    b.type = i == 0 ? FilterType::lowshelf : (i == count - 1 ? FilterType::highshelf : FilterType::peaking);
    // Spaced evenly in pitch: band 0 sits at 25 Hz and the last at 18000 Hz.
    b.freq = 25 * std::pow(18000.0 / 25, double(i) / (count - 1));
    b.q = 1.4;
    // Boosts and cuts alternate while the size cycles from 2 to 6 dB: bands 0 to 5 get +2, -3, +4,
    // -5, +6 and -2.
    b.gain = (i % 2 ? -1 : 1) * (2 + i % 5);
    b.enabled = true;
    if (dynamic && i % 3 == 0) {
        b.dynamicRangeDB = -6;
        b.dynamicThresholdDB = -30;
    }
    return b;
}

/// Every stage of the chain behind the bands: Quick EQ, loudness, bass, crossfeed, limiter,
/// spectrum capture and the gains around them.
void fullChain(DSPParamSlot& w, int bandCount, bool dynamic) {
    w.bandCount = bandCount;
    for (int i = 0; i < bandCount; ++i) {
        const EQBand b = band(i, bandCount, dynamic);
        // Starting at 2 gives each band a key of its own that is not zero.
        w.bandKeys[i] = std::uint64_t(i) + 2;
        w.coeffs[i] = makeBandSVFCoeffs(b, rate);
        w.dynamicSpecs[i] = dynamic ? makeDynamicBandSpec(b, i, rate) : DynamicBandSpec::inactive;
    }
    w.limiter = true;
    w.quickEQActive = true;
    w.quickEQBass = makeFixedBandSVFCoeffs("QBass", FilterType::lowshelf, 100, 0.7071067811865476, 3, true, rate);
    w.quickEQMid = makeFixedBandSVFCoeffs("QMid", FilterType::peaking, 1000, 0.8, -2, true, rate);
    w.quickEQTreble =
        makeFixedBandSVFCoeffs("QAir", FilterType::highshelf, 8500, 0.7071067811865476, 2, true, rate);
    w.loudnessActive = true;
    w.loudnessLow = makeFixedBandSVFCoeffs("LoudLow", FilterType::lowshelf, 78, 0.68, 2.75, true, rate);
    w.loudnessHigh = makeFixedBandSVFCoeffs("LoudHigh", FilterType::highshelf, 10500, 0.7, 1.2, true, rate);
    w.bassMagicAmount = 0.6;
    w.crossfeed = CrossfeedMode::gentle;
    w.captureSpectrum = true;
    w.softwareMasterGain = 0.8;
    // Unequal gains, so exchanged channels would change the hash.
    w.gainL = 1.1;
    w.gainR = 0.9;
}

/// Slots with their own gains and tones, peaks captured, two of them warm-ducked.
void tonedSlots(MixerShadow& w, int count) {
    w.slotCount = count;
    w.captureMixerPeaks = true;
    for (int i = 0; i < count; ++i) {
        // Slot 1 lies above unity and slot 3 is muted. The others rise by 0.05 per slot, from 0.25
        // in slot 0 to 0.8 in slot 11.
        w.slotGains[i] = i == 3 ? 0.0f : (i == 1 ? 1.3f : 0.25f + 0.05f * float(i));
        w.slotTones[i] = makeSlotToneSpec(3.0 + i % 3, -2.0 + i % 2, 4.0 - i % 4, rate);
    }
    // Bits 2 and 5, so the count must be at least 6 for both ducked slots to exist.
    w.slotDuckedMask = 0b100100;
    w.warmDuckingEnabled = true;
    ++w.snapGainsEpoch;
}

// One recorded run: the buffer layout, the parameters set before the first cycle, optional changes
// on the way, and the hash expected at the end.
struct RenderSetup {
    const char* name;
    int cycles;
    int frames;
    StreamSampleFormat inputFormat;
    /// Channels of each input buffer, in order.
    std::vector<int> inputChannels;
    std::vector<BufferShape> outputs;
    std::function<void(DSPProcessor&)> configure;
    /// Changes before a given cycle.
    std::function<void(DSPProcessor&, int)> events;
    /// Cycles whose input is digital silence.
    int silentFrom = -1, silentTo = -1;
    std::uint64_t recorded;
};

// Runs a setup on a fresh processor and folds output, meters and counters into one hash. Hashing
// after each cycle means that a deviation counts even if it has vanished by the end. The hash
// tells that something changed, not where.
std::uint64_t runAndHash(const RenderSetup& s) {
    // A region with a descriptor, so the words can be read as stored.
    const auto region = SharedTelemetryRegion::createOwner();
    if (!region) {
        ADD_FAILURE() << "no telemetry region";
        return 0;
    }
    // The processor and the meter reader both use the region, so it is declared before them and
    // thus destroyed after them.
    auto p = std::make_unique<DSPProcessor>(region.get());
    s.configure(*p);
    const int inBps = bytesPerSample(s.inputFormat);
    std::vector<BufferShape> inShapes;
    for (const int ch : s.inputChannels) inShapes.push_back({ch, s.frames, inBps});
    BufferSet in(inShapes);
    // The fill is not zero, so bytes the render leaves untouched hash differently from bytes it
    // sets to silence.
    BufferSet out(s.outputs, 0x5A);
    const tavrix::test::TelemetryWords meters(*region);
    Hash h;
    std::uint64_t cursor = 0;
    for (int c = 0; c < s.cycles; ++c) {
        if (s.events) s.events(*p, c);
        // The range is half open: 30 and 60 silence cycles 30 to 59. The default of -1 for both
        // ends matches no cycle.
        const bool silent = c >= s.silentFrom && c < s.silentTo;
        // Slot k reads buffers in order; every buffer gets its own programme, by buffer index.
        for (std::size_t b = 0; b < s.inputChannels.size(); ++b) {
            const int ch = s.inputChannels[b];
            unsigned char* bytes = in.bytes(int(b)).data();
            for (int f = 0; f < s.frames; ++f) {
                for (int k = 0; k < ch; ++k) {
                    // The frame number runs on across cycles, so the signal has no jump at a
                    // buffer border. It also advances during silence, and the programme returns at
                    // the point it would have reached.
                    const double v = silent ? 0.0 : programme(int(b), long(c) * s.frames + f, k);
                    // Set to zero again for each sample, so the encoded bytes depend on the value
                    // and the format and not on earlier samples.
                    std::uint64_t noDither = 0;
                    // Interleaved position in bytes: frame 2, channel 1 of a stereo float32 buffer
                    // is (2 * 2 + 1) * 4 = byte 20.
                    encodeSample(v, s.inputFormat, bytes + (long(f) * ch + k) * inBps, noDither);
                }
            }
        }
        tavrix::test::renderCycle(*p, in.list(), out.list());
        for (std::size_t b = 0; b < s.outputs.size(); ++b) h.bytes(out.bytes(int(b)).data(), out.bytes(int(b)).size());
        // Peaks are hashed by their bits, so even -0 in place of +0 is a change.
        for (int k = 0; k < p->renderState().localSlotCount; ++k) h.value(std::bit_cast<std::uint32_t>(p->renderState().localSlotPeaks[k]));
        // Goes through the whole table of the region, not just the slots in use, so a write to an
        // unused entry shows as well.
        for (int k = 0; k < int(SharedTelemetryRegion::maxMixerSlots); ++k) {
            h.value(std::bit_cast<std::uint32_t>(meters.slotPeak(k)));
        }
        for (int k = 0; k < int(SharedTelemetryRegion::maxDynamicBands); ++k) {
            h.value(std::bit_cast<std::uint32_t>(meters.dynamicBandDelta(k)));
        }
        h.value(std::bit_cast<std::uint32_t>(meters.outPeakLeft()));
        h.value(std::bit_cast<std::uint32_t>(meters.outPeakRight()));
        h.value(std::bit_cast<std::uint32_t>(meters.minGain()));
        h.value(std::bit_cast<std::uint32_t>(meters.bassMagicActivity()));
        h.value(meters.clipped());
        h.value(meters.fftSilentFlag());
        const std::uint64_t next = meters.fftWriteCursor();
        // Continues where the previous cycle stopped, so each captured sample enters the hash
        // once. A cycle without capture adds nothing here.
        for (; cursor < next; ++cursor) h.value(std::bit_cast<std::uint32_t>(meters.spectrumSample(cursor)));
        h.value(p->atomicLookaheadSamples.load());
        h.value(p->atomicLookaheadLatencyBits.load());
        h.value(p->atomicSilentFrames.load());
        h.value(p->atomicNonZeroInputCallbacks.load());
        h.value(p->atomicExactZeroInputCallbacks.load());
        h.value(p->atomicMaxPeakBits.load());
        h.value(p->atomicCoreRecentPeakSlotMask.load());
        h.value(p->atomicRebuildFadeOutCompleted.load());
    }
    return h.result();
}

// Describes one output target. Planar stereo names a buffer for each side; the setups pass -1 as
// the second buffer for the other kinds.
OutputRouteTarget target(OutputTargetKind kind, int primary, int secondary, StreamSampleFormat format, int left = 0,
                         int right = 1) {
    OutputRouteTarget t;
    t.kind = kind;
    t.primaryBufferIndex = primary;
    t.secondaryBufferIndex = secondary;
    t.sampleFormat = format;
    t.leftChannelIndex = left;
    t.rightChannelIndex = right;
    return t;
}

TEST(RenderRecordedOutput, everySetupRendersTheRecordedOutputMetersAndSlotPeaks) {
    using F = StreamSampleFormat;
    // Thirteen input buffers serve the twelve slots of the first setup, because slot 8 takes two
    // of them.
    const RenderSetup setups[] = {
        {"twelve app slots with tone, one mono, one planar, one muted, two ducked", 400, 512, F::float32,
         {2, 2, 2, 2, 1, 2, 2, 2, 1, 1, 2, 2, 2},
         {{2, 512, 4}},
         [](DSPProcessor& p) {
             p.updateMixerShadow(std::nullopt, [](MixerShadow& w) {
                 tonedSlots(w, 12);
                 w.slotBufferCounts[8] = 2; // buffers 8 and 9: left and right
             });
         },
         [](DSPProcessor& p, int c) {
             // One slot returns from mute, one goes silent and one gets louder in the same update,
             // so gain changes in both directions run side by side.
             if (c == 150) {
                 p.updateMixerShadow(std::nullopt, [](MixerShadow& w) {
                     w.slotGains[0] = 1.0f;
                     w.slotGains[3] = 0.7f; // unmuted
                     w.slotGains[5] = 0.0f;
                 });
             }
             if (c == 250) {
                 p.updateMixerShadow(std::nullopt, [](MixerShadow& w) {
                     w.slotTones[2] = SlotToneSpec{};
                     w.warmDuckingEnabled = false;
                 });
             }
         },
         -1, -1, 0x6b8a47138e8557c9},
        {"the full static chain", 400, 512, F::float32, {2}, {{2, 512, 4}},
         [](DSPProcessor& p) { p.updateDSPShadow(std::nullopt, [](DSPParamSlot& w) { fullChain(w, 32, false); }); },
         nullptr, -1, -1, 0xa10d8453e5f7c4fe},
        {"the full chain with dynamic bands and toned slots", 400, 512, F::float32, {2, 2, 1, 2, 2, 2},
         {{2, 512, 4}},
         [](DSPProcessor& p) {
             // With 24 bands, every third one from 0 to 21 is dynamic, which makes eight dynamic
             // bands among sixteen static ones.
             p.updateDSPShadow(std::nullopt, [](DSPParamSlot& w) { fullChain(w, 24, true); });
             p.updateMixerShadow(std::nullopt, [](MixerShadow& w) { tonedSlots(w, 6); });
         },
         nullptr, -1, -1, 0x2b37379b6d2bb8a7},
        {"integer formats, three targets, two chunks a cycle, bypass, silence and a rebuild fade-out", 100, 4500,
         F::int24, {1, 1, 2},
         {{4, 4500, 2}, {1, 4500, 3}, {1, 4500, 4}, {1, 4500, 4}},
         [](DSPProcessor& p) {
             // The targets differ in kind and in sample format: channels 2 and 3 of a four-channel
             // buffer, a mono mix, and a pair of separate buffers. Channels 0 and 1 of the first
             // buffer belong to no target.
             const OutputRouteTarget targets[] = {
                 target(OutputTargetKind::interleavedStereo, 0, -1, F::int16, 2, 3),
                 target(OutputTargetKind::monoDownmix, 1, -1, F::int24),
                 target(OutputTargetKind::planarStereo, 2, 3, F::float32),
             };
             p.configureFormat(F::int24, F::int16, 0, false, targets);
             p.updateDSPShadow(std::nullopt, [](DSPParamSlot& w) { fullChain(w, 8, true); });
             p.updateMixerShadow(std::nullopt, [](MixerShadow& w) {
                 w.slotCount = 2;
                 // The first two mono input buffers form slot 0, and the stereo buffer after them
                 // is slot 1.
                 w.slotBufferCounts[0] = 2;
                 w.slotGains[0] = 0.6f;
                 w.slotGains[1] = 0.5f;
                 w.captureMixerPeaks = true;
                 ++w.snapGainsEpoch;
             });
         },
         [](DSPProcessor& p, int c) {
             // Bypass goes on at cycle 10 and off again at 20, so both transitions are recorded.
             if (c == 10 || c == 20) {
                 p.updateDSPShadow(std::nullopt, [c](DSPParamSlot& w) { w.bypass = c == 10; });
             }
             if (c == 25) p.updateDSPShadow(std::nullopt, [](DSPParamSlot& w) { w.limiter = false; });
             if (c == 28) {
                 p.updateDSPShadow(std::nullopt, [](DSPParamSlot& w) {
                     w.softwareMasterGain = 0.3;
                     w.gainL = 0.7;
                 });
             }
             // Ten cycles remain, so the hash covers the fade-out and the output that follows it.
             if (c == 90) p.beginRebuildFadeOut();
         },
         30, 60, 0x7770c7cae479c690},
        {"extra input buffers passed through with the software master's glide, mute and the silence gate", 400, 512,
         F::float32, {1, 1, 1, 1},
         {{1, 512, 4}, {1, 512, 4}, {1, 512, 4}, {1, 512, 4}, {1, 512, 4}},
         [](DSPProcessor& p) {
             // The target takes output buffers 0 and 1. Outputs 2 and 3 have inputs of the same
             // index and shape, while output 4 has none.
             OutputRouteTarget planar = target(OutputTargetKind::planarStereo, 0, 1, F::float32);
             planar.passthroughExtraChannels = true;
             p.configureFormat(F::float32, F::float32, 0, false, std::span(&planar, 1));
         },
         [](DSPProcessor& p, int c) {
             // Cycle 50 lowers the gain to 0.4, cycle 100 sets 0.9 together with mute, and cycle
             // 120 lifts the mute at the same 0.9. The silence starts later, at cycle 150, and
             // lasts 210 cycles, about 2.2 s; the last 40 cycles have signal again.
             if (c == 50 || c == 100 || c == 120) {
                 p.updateDSPShadow(std::nullopt, [c](DSPParamSlot& w) {
                     w.softwareMasterGain = c == 50 ? 0.4 : 0.9;
                     w.softwareMasterMuted = c == 100;
                 });
             }
         },
         150, 360, 0xabef6a7bd7f7c896},
        {"extra channels of a six-channel tap carried into a 16-bit six-channel output", 400, 512, F::float32, {6},
         {{6, 512, 2}},
         [](DSPProcessor& p) {
             // The target takes channels 0 and 1 by default, which leaves channels 2 to 5 to be
             // carried across, from float32 to int16.
             OutputRouteTarget wide = target(OutputTargetKind::interleavedStereo, 0, -1, F::int16);
             wide.passthroughExtraChannels = true;
             p.configureFormat(F::float32, F::int16, 0, false, std::span(&wide, 1));
             p.updateDSPShadow(std::nullopt, [](DSPParamSlot& w) { w.softwareMasterGain = 0.7; });
         },
         nullptr, -1, -1, 0x30a87b0bd4de502},
    };
    for (const RenderSetup& s : setups) {
        const std::uint64_t hash = runAndHash(s);
        // The message shows the hash in hexadecimal, the form in which the table holds it.
        EXPECT_EQ(hash, s.recorded) << s.name << ": 0x" << std::hex << hash;
    }
}

} // namespace
