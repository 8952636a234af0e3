/*
 * Checks how stereo double samples become the bytes of output buffers, and how stored bytes are
 * read back. A test builds a BufferSet, often filled with a marker byte so that unwritten places
 * show, describes the destination with an OutputRouteTarget and calls writeOutputs, directly or
 * through the write helper. The writer picks channels from the target, encodes in its format,
 * updates the peaks and advances a dither state that the caller owns. Decoding, range zeroing and
 * the passthrough copy are called on their own.
 */
#include "Tavrix/DSP/OutputWriters.hpp"
#include "Tavrix/DSP/SampleCodec.hpp"
#include "RenderBuffers.hpp"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <set>
#include <string>
#include <vector>

using namespace tavrix;
using tavrix::test::BufferSet;

namespace {

using Bytes = std::vector<unsigned char>;

// The target's kind is left at its default; the tests for mono and planar output set it
// themselves.
OutputRouteTarget interleaved(StreamSampleFormat f, int left = 0, int right = 1, bool passthrough = false) {
    OutputRouteTarget t;
    t.sampleFormat = f;
    t.leftChannelIndex = left;
    t.rightChannelIndex = right;
    t.passthroughExtraChannels = passthrough;
    return t;
}

/// Writes `work` (interleaved stereo) through one target into `out` at frame 0.
void write(BufferSet& out, const OutputRouteTarget& target, const std::vector<double>& work, double swGain = 1,
           const AudioBufferList* input = nullptr, std::uint64_t* dither = nullptr) {
    // Starting from the same seed makes repeated calls give the same bytes. A caller that wants to
    // see the state move on passes its own through `dither`.
    std::uint64_t state = DSPProcessor::ditherSeed;
    OutputPeaks peaks;
    const PassthroughSource source{input, 0, StreamSampleFormat::float32, 4};
    // `work` holds left and right in turn, so its length must be even and half of it is the frame
    // count. The peaks are dropped here; a test that needs them calls writeOutputs itself.
    writeOutputs(source, *out.list(), &target, 1, swGain, work.data(), 0, int(work.size() / 2), peaks,
                 dither ? *dither : state);
}

struct EncodeCase {
    StreamSampleFormat format;
    double value;
    // Must hold exactly one sample's bytes, lowest first, since the test compares it with the
    // whole stored sample.
    Bytes expected;
};

// Test names read as the case: "i24 -1".
void PrintTo(const EncodeCase& c, std::ostream* os) {
    // to_chars adds no terminator, so the text is bounded by the end pointer it returns. The
    // shortest form of a double needs at most 24 characters.
    char value[32];
    const auto end = std::to_chars(value, value + sizeof value, c.value).ptr;
    *os << label(c.format) << " " << std::string_view(value, end);
}

class IntegerEncoding : public ::testing::TestWithParam<EncodeCase> {};

TEST_P(IntegerEncoding, aValueIsStoredAsTheFormatsLittleEndianBytes) {
    const EncodeCase& c = GetParam();
    const int bps = bytesPerSample(c.format);
    // One stereo frame, filled with 0xAB so that a byte the writer skipped cannot pass as silence.
    BufferSet out({{2, 1, bps}}, 0xAB);
    write(out, interleaved(c.format), {c.value, c.value});
    const Bytes& b = out.bytes(0);
    EXPECT_EQ(Bytes(b.begin(), b.begin() + bps), c.expected);
    // Comparing up to the buffer's end also proves that the right sample starts straight after the
    // left, with no padding.
    EXPECT_EQ(Bytes(b.begin() + bps, b.end()), c.expected) << "right channel";
}

// Scales are powers of two: 0.9999999999 * 2^31 is about 2147483647.8, which rounds to 2^31, one
// past the largest int32. The 16-bit rows use only 1.0 and 0.0, where dither cannot change the
// result: at full scale the clamp hides it, and silence gets none.
INSTANTIATE_TEST_SUITE_P(
    Codecs, IntegerEncoding,
    ::testing::Values(
        // Full scale lands on the largest value, not one past it.
        EncodeCase{StreamSampleFormat::int16, 1.0, {0xFF, 0x7F}},
        EncodeCase{StreamSampleFormat::int24, 1.0, {0xFF, 0xFF, 0x7F}},
        EncodeCase{StreamSampleFormat::int24In32Low, 1.0, {0xFF, 0xFF, 0x7F, 0x00}},
        EncodeCase{StreamSampleFormat::int32, 1.0, {0xFF, 0xFF, 0xFF, 0x7F}},
        // Rounds up past the largest value: clamped before the cast.
        EncodeCase{StreamSampleFormat::int32, 0.9999999999, {0xFF, 0xFF, 0xFF, 0x7F}},
        EncodeCase{StreamSampleFormat::int24, -1.0, {0x00, 0x00, 0x80}},
        EncodeCase{StreamSampleFormat::int24In32Low, -1.0, {0x00, 0x00, 0x80, 0xFF}},
        EncodeCase{StreamSampleFormat::int32, -1.0, {0x00, 0x00, 0x00, 0x80}},
        EncodeCase{StreamSampleFormat::int32, -4.0, {0x00, 0x00, 0x00, 0x80}},
        // One step below zero: sign bits all the way up.
        EncodeCase{StreamSampleFormat::int24, -0x1p-23, {0xFF, 0xFF, 0xFF}},
        EncodeCase{StreamSampleFormat::int24In32Low, -0x1p-23, {0xFF, 0xFF, 0xFF, 0xFF}},
        EncodeCase{StreamSampleFormat::int32, 0.5, {0x00, 0x00, 0x00, 0x40}},
        EncodeCase{StreamSampleFormat::float32, 0.5, {0x00, 0x00, 0x00, 0x3F}},
        // Digital silence is zero bytes in every format; 16-bit silence gets no dither.
        EncodeCase{StreamSampleFormat::int16, 0.0, {0x00, 0x00}},
        EncodeCase{StreamSampleFormat::int24, 0.0, {0x00, 0x00, 0x00}},
        EncodeCase{StreamSampleFormat::int24In32Low, 0.0, {0x00, 0x00, 0x00, 0x00}},
        EncodeCase{StreamSampleFormat::int32, 0.0, {0x00, 0x00, 0x00, 0x00}},
        EncodeCase{StreamSampleFormat::float32, 0.0, {0x00, 0x00, 0x00, 0x00}},
        EncodeCase{StreamSampleFormat::float64, 0.0, {0, 0, 0, 0, 0, 0, 0, 0}}),
    [](const ::testing::TestParamInfo<EncodeCase>& info) {
        // GoogleTest needs unique names, and formats repeat in the table, so the index is
        // appended.
        return std::string(label(info.param.format)) + "_" + std::to_string(info.index);
    });

struct DecodeCase {
    StreamSampleFormat format;
    // Needs as many bytes as the format's sample is wide, because decodeSample gets a bare pointer
    // and no length.
    Bytes stored;
    float expected;
};

TEST(SampleDecoding, storedSamplesReadAsLinearFullScale) {
    // A stored integer is divided by its format's full scale: 0x4000 is 16384, and 16384 / 32768
    // gives 0.5. An unsupported format reads as 0 even when its bytes are not zero.
    const DecodeCase cases[] = {
        {StreamSampleFormat::int16, {0x00, 0x80}, -1.0f},
        {StreamSampleFormat::int16, {0x00, 0x40}, 0.5f},
        {StreamSampleFormat::int24, {0xFF, 0xFF, 0xFF}, -0x1p-23f},
        {StreamSampleFormat::int24, {0x00, 0x00, 0x40}, 0.5f},
        // The high byte of a 24-in-32 word is ignored; bit 23 is the sign.
        {StreamSampleFormat::int24In32Low, {0xFF, 0xFF, 0xFF, 0x00}, -0x1p-23f},
        {StreamSampleFormat::int24In32Low, {0x00, 0x00, 0x40, 0x7F}, 0.5f},
        {StreamSampleFormat::int32, {0x00, 0x00, 0x00, 0x80}, -1.0f},
        {StreamSampleFormat::unsupported, {0x00, 0x00, 0x80, 0x3F}, 0.0f},
    };
    for (const DecodeCase& c : cases) {
        // Exact comparison works because the expected values are powers of two, or zero, which a
        // float holds without rounding.
        EXPECT_EQ(decodeSample(c.stored.data(), c.format), c.expected) << label(c.format);
    }
}

TEST(SampleEncoding, sixteenBitOutputIsDitheredByAtMostOneStepAndFullScaleIsClamped) {
    BufferSet out({{2, 1000, 2}});
    std::uint64_t dither = DSPProcessor::ditherSeed;
    write(out, interleaved(StreamSampleFormat::int16), std::vector<double>(2000, 0.5), 1, nullptr, &dither);
    // Points into the buffer's own storage, so after the second write below it shows the new
    // samples.
    const auto* s = reinterpret_cast<const std::int16_t*>(out.bytes(0).data());
    std::set<int> seen(s, s + 2000);
    // 0.5 * 32768 is 16384; dither may move a sample one step either way, which gives the bounds
    // 16383 and 16385. The set is sorted, so its two ends are the extremes.
    EXPECT_TRUE(seen.count(16384));
    EXPECT_GT(seen.size(), 1u) << "dithered";
    EXPECT_GE(*seen.begin(), 16383);
    EXPECT_LE(*seen.rbegin(), 16385);
    EXPECT_NE(dither, DSPProcessor::ditherSeed) << "the state is kept for the next write";

    // Negative full scale already sits on the smallest int16. Dither may lift it to -32767, but a
    // step down must be clamped, or it would wrap round to a large positive value.
    write(out, interleaved(StreamSampleFormat::int16), std::vector<double>(2000, -1.0));
    for (int i = 0; i < 2000; ++i) EXPECT_TRUE(s[i] == -32768 || s[i] == -32767) << s[i];
}

TEST(OutputWriter, aNonFiniteValueBecomesZeroInItsOwnChannelAndFrameOnly) {
    BufferSet out({{2, 4, 4}});
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The NaN is the left of frame 1 and the infinity the right of frame 2, so a writer that
    // blanked the whole frame would also lose the good neighbour.
    write(out, interleaved(StreamSampleFormat::int32, 0, 1), {0.5, 0.25, nan, 0.25, 0.5, -INFINITY, 0.5, 0.25});
    const auto* s = reinterpret_cast<const std::int32_t*>(out.bytes(0).data());
    // 0.5 * 2^31 is 2^30 and 0.25 * 2^31 is 2^29; the exact match also shows that 32-bit output is
    // not dithered.
    const std::int32_t half = 1 << 30, quarter = 1 << 29;
    EXPECT_EQ(std::vector<std::int32_t>(s, s + 8),
              (std::vector<std::int32_t>{half, quarter, 0, quarter, half, 0, half, quarter}));
}

// A Double too large for a Float is as unplayable as an infinity; the meters already count it 0.
TEST(OutputWriter, aFloatPairWritesNonFiniteAndOutOfRangeValuesAsZeroAndPeaksWhatItWrote) {
    BufferSet out({{2, 4, 4}});
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // 1e300 is finite as a double but lies beyond the range of a float, so testing the double
    // alone for finiteness would let it through.
    const std::vector<double> work{0.5, -0.25, nan, -0.75, 1e300, -INFINITY, -0.125, 0.0};
    std::uint64_t dither = DSPProcessor::ditherSeed;
    OutputPeaks peaks;
    const OutputRouteTarget target = interleaved(StreamSampleFormat::float32);
    const PassthroughSource source{nullptr, 0, StreamSampleFormat::float32, 4};
    writeOutputs(source, *out.list(), &target, 1, 1, work.data(), 0, 4, peaks, dither);
    const float* s = out.floats(0);
    EXPECT_EQ(std::vector<float>(s, s + 8), (std::vector<float>{0.5f, -0.25f, 0, -0.75f, 0, 0, -0.125f, 0}));
    // Peaks are absolute values of what was written: left saw 0.5, 0, 0 and -0.125, right saw
    // -0.25, -0.75, 0 and 0. The overall peak is the larger of the two.
    EXPECT_EQ(peaks.left, 0.5f);
    EXPECT_EQ(peaks.right, 0.75f);
    EXPECT_EQ(peaks.out, 0.75f);
}

struct MappingCase {
    int channels;
    OutputRouteTarget target;
    // One value per device channel, including those that must be silent.
    std::vector<float> expectedFrame;
};

TEST(OutputWriter, channelPositionsDownmixAndPassthroughFollowTheTarget) {
    OutputRouteTarget mono;
    mono.kind = OutputTargetKind::monoDownmix;
    // Left index 5 does not exist in a two-channel buffer, so left falls back to channel 0. When
    // both indexes name channel 1, left keeps it and right moves to channel 0. The mono case
    // averages, (0.5 + 0.25) / 2 = 0.375, and silences the other channel.
    const MappingCase cases[] = {
        {2, interleaved(StreamSampleFormat::int32, 5, 1), {0.5f, 0.25f}},
        {2, interleaved(StreamSampleFormat::int32, 1, 1), {0.25f, 0.5f}},
        {4, interleaved(StreamSampleFormat::int32, 3, 2), {0, 0, 0.25f, 0.5f}},
        {2, mono, {0.375f, 0}},
        // Without a multichannel input the extra channels are silent.
        {6, interleaved(StreamSampleFormat::int32, 0, 1, true), {0.5f, 0.25f, 0, 0, 0, 0}},
    };
    for (const MappingCase& c : cases) {
        // The 0x55 fill shows that the expected zeros were really written and not just left over.
        BufferSet out({{c.channels, 1, 4}}, 0x55);
        write(out, c.target, {0.5, 0.25});
        std::vector<float> got;
        for (int k = 0; k < c.channels; ++k) got.push_back(decodeSample(out.bytes(0).data() + 4 * k, c.target.sampleFormat));
        EXPECT_EQ(got, c.expectedFrame) << "channels " << c.channels << " left " << c.target.leftChannelIndex;
    }

    // A six-channel input carries its channels 2...5, scaled by the software master gain.
    BufferSet in({{6, 1, 4}});
    // Channels 0 and 1 hold 0.9, a value that must not turn up in the output: the front pair comes
    // from the work buffer.
    const float inputFrame[6] = {0.9f, 0.9f, 0.5f, -0.5f, 0.25f, 1.0f};
    std::memcpy(in.floats(0), inputFrame, sizeof inputFrame);
    BufferSet out({{6, 1, 4}});
    // The gain of 0.5 applies to the passed-through channels, so 1.0 arrives as 0.5, while the
    // work pair is stored unscaled.
    write(out, interleaved(StreamSampleFormat::float32, 0, 1, true), {0.5, 0.25}, 0.5, in.list());
    EXPECT_EQ(std::vector<float>(out.floats(0), out.floats(0) + 6),
              (std::vector<float>{0.5f, 0.25f, 0.25f, -0.25f, 0.125f, 0.5f}));
}

TEST(OutputWriter, rangeZeroingStaysInsideEachBuffer) {
    BufferSet out({{2, 8, 4}, {1, 8, 2}}, 0xEE);
    OutputRouteTarget mono16;
    mono16.kind = OutputTargetKind::monoDownmix;
    mono16.primaryBufferIndex = 1;
    mono16.sampleFormat = StreamSampleFormat::int16;
    // Asks for 100 frames from frame 6 of 8, so the range must be cut at each buffer's end. A
    // frame is 8 bytes in buffer 0 and 2 in buffer 1, which puts the first cleared byte at 48 and
    // at 12.
    zeroOutputFrames(*out.list(), 6, 100, &mono16, 1, 4);
    // Buffer 0 has no target: the default 4 bytes a sample; buffer 1 is counted in 16-bit.
    for (int i = 0; i < 64; ++i) EXPECT_EQ(out.bytes(0)[i], i < 48 ? 0xEE : 0) << i;
    for (int i = 0; i < 16; ++i) EXPECT_EQ(out.bytes(1)[i], i < 12 ? 0xEE : 0) << i;

    zeroOutputFrames(*out.list(), 9, 4, &mono16, 1, 4);
    // At 8 bytes a frame this start lies 2^33 bytes in, more than a 32-bit offset can hold.
    zeroOutputFrames(*out.list(), 1 << 30, 4, &mono16, 1, 4);
    EXPECT_EQ(out.bytes(0)[47], 0xEE) << "a first frame beyond the buffer writes nothing";
}

} // namespace

namespace {

TEST(OutputWriter, aPlanarTargetPutsLeftInItsPrimaryAndRightInItsSecondaryBuffer) {
    struct Case {
        const char* what;
        std::vector<tavrix::test::BufferShape> buffers;
        // Index 2 names no buffer in a list of two. The writer then leaves both buffers alone and
        // does not write left by itself.
        int secondary;
        bool written;
    };
    const Case cases[] = {
        {"two mono buffers", {{1, 3, 4}, {1, 3, 4}}, 1, true},
        // Each buffer at its own channel stride; its other channels are left alone.
        {"a stereo and a mono buffer", {{2, 3, 4}, {1, 3, 4}}, 1, true},
        {"a mono and a three-channel buffer", {{1, 3, 4}, {3, 3, 4}}, 1, true},
        {"no secondary buffer", {{1, 3, 4}, {1, 3, 4}}, 2, false},
    };
    const std::vector<double> work = {0.5, -0.25, 0.125, 0.75, -1.0, 0.0625};
    for (const Case& c : cases) {
        BufferSet out(c.buffers, 0x55);
        OutputRouteTarget t;
        t.kind = OutputTargetKind::planarStereo;
        t.primaryBufferIndex = 0;
        t.secondaryBufferIndex = c.secondary;
        t.sampleFormat = StreamSampleFormat::float32;
        std::uint64_t dither = DSPProcessor::ditherSeed;
        OutputPeaks peaks;
        // The empty source supplies no input for extra channels, so only the work pair can appear.
        writeOutputs({}, *out.list(), &t, 1, 1, work.data(), 0, 3, peaks, dither);
        float untouched;
        // Builds the float whose bytes are all the fill byte. That pattern is an ordinary number,
        // not NaN, so it compares equal to itself.
        std::memset(&untouched, 0x55, sizeof untouched);
        for (int b = 0; b < 2; ++b) {
            const int channels = c.buffers[std::size_t(b)].channels;
            for (int f = 0; f < 3; ++f) {
                for (int k = 0; k < channels; ++k) {
                    const float got = out.floats(b)[f * channels + k];
                    // Buffer b takes work channel b in its first channel: frame 2 of buffer 1
                    // expects work[5], 0.0625. Other channels must keep the fill.
                    const float expected = c.written && k == 0 ? float(work[std::size_t(2 * f + b)]) : untouched;
                    EXPECT_EQ(got, expected) << c.what << ": buffer " << b << " frame " << f << " channel " << k;
                }
            }
        }
    }
}

struct PassthroughCase {
    const char* what;
    StreamSampleFormat format;
    PassthroughGain gain;
};

TEST(OutputWriter, thePassthroughCopyFollowsTheGainRampAndTheStartupFade) {
    // Equal fade start and total mean the fade is already over; a smaller start places the copy's
    // first frame partway into it.
    const PassthroughCase cases[] = {
        {"settled gain, fade over", StreamSampleFormat::float32, {true, 0.2, 0.5, 0.3, 16, 16}},
        {"gliding gain", StreamSampleFormat::float32, {false, 1.0, 0.25, 0.3, 16, 16}},
        {"fade in from frame 3", StreamSampleFormat::float32, {true, 0.8, 0.8, 0.3, 3, 10}},
        {"gliding gain under the fade, 32-bit", StreamSampleFormat::int32, {false, 0.1, 0.9, 0.2, 0, 12}},
        {"gliding gain under the fade, 24-bit", StreamSampleFormat::int24, {false, 0.1, 0.9, 0.2, 0, 12}},
    };
    constexpr int frames = 16, channels = 2;
    for (const PassthroughCase& c : cases) {
        const int bps = bytesPerSample(c.format);
        std::vector<unsigned char> src(std::size_t(frames * channels * bps)), dst(src.size(), 0xAA);
        // encodeSample wants a dither state by reference; this one is kept apart from the state
        // the copy under test advances.
        std::uint64_t noDither = 0;
        for (int i = 0; i < frames * channels; ++i) {
            // Left and right differ in size and sign, so swapped or shifted channels would fail
            // the comparison.
            encodeSample(i % 2 ? -0.75 : 0.5, c.format, src.data() + i * bps, noDither);
        }
        std::uint64_t dither = DSPProcessor::ditherSeed;
        copyPassthroughBuffer(dst.data(), src.data(), c.format, frames, channels, c.gain, dither);

        const PassthroughGain& g = c.gain;
        // Recomputes the expected gain independently of the copy. A settled gain starts at the
        // target and ignores the start value.
        double gain = g.settled ? g.targetGain : g.startGain;
        for (int i = 0; i < frames; ++i) {
            // The step comes before the gain is used, so even frame 0 has moved: from 0.1 towards
            // 0.9 with a coefficient of 0.2 it plays at 0.1 + 0.8 * 0.2 = 0.26.
            if (!g.settled) gain += (g.targetGain - gain) * g.rampCoeff;
            const int at = g.fadeStart + i;
            // Raised-cosine fade-in: position 3 of 10 gives about 0.21, and from position 10 on
            // the factor is 1. The gain glides on underneath it, and the two are multiplied.
            const double fade = at < g.fadeTotal ? 0.5 - 0.5 * std::cos(std::numbers::pi * at / g.fadeTotal) : 1.0;
            for (int k = 0; k < channels; ++k) {
                const double x = decodeSample(src.data() + (i * channels + k) * bps, c.format);
                const double y = decodeSample(dst.data() + (i * channels + k) * bps, c.format);
                // The tolerance is a little over one 24-bit step, 2^-23 or about 1.2e-7, which
                // leaves room for rounding in the coarsest format used here.
                EXPECT_NEAR(y, x * gain * fade, 2e-7) << c.what << ": frame " << i << " channel " << k;
            }
        }
    }
}

} // namespace
