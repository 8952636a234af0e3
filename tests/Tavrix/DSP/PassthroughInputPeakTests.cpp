/*
 * Checks the peak that passthroughInputPeak reports for input carried to the output beside the
 * processed stereo pair. Each test builds small buffer lists, places known samples at chosen
 * frames and channels, and compares the linear magnitude that comes back. The last argument turns
 * on the scan of extra channels inside the first tap buffer, and the one before it the scan of
 * whole extra buffers after that tap. Louder samples are put where the scan must not look, so
 * reading them would show as a wrong peak.
 */
#include "Tavrix/DSP/DSPProcessor.hpp"
#include "Platform/CoreAudio/StreamFormat.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <limits>
#include <vector>

using namespace tavrix;

namespace {

// The buffer lists the I/O procedure hands the render.
using TestBuffer = coreaudio::AudioBuffer;
using TestBufferList = coreaudio::AudioBufferList;

/// Interleaved float32 buffers of 64 frames, zero until set.
struct FloatBuffers {
    static constexpr int frames = 64;
    std::vector<std::vector<float>> samples;
    std::vector<TestBuffer> buffers;
    TestBufferList list;

    // The order matters because the members point at each other: the buffers point into the sample
    // vectors, and the list points into the buffer vector. The list is therefore set once the last
    // buffer has been added. A copy of this struct would still point into the original's storage.
    FloatBuffers(std::initializer_list<std::uint32_t> channels) {
        for (std::uint32_t c : channels) samples.emplace_back(std::size_t(c) * frames, 0.0f);
        auto c = channels.begin();
        for (auto& s : samples) buffers.push_back({*c++, std::uint32_t(s.size() * sizeof(float)), s.data()});
        list = {std::uint32_t(buffers.size()), buffers.data()};
    }
    void set(int buffer, int frame, int channel, float v) {
        samples[buffer][std::size_t(frame) * buffers[buffer].numberChannels + channel] = v;
    }
};

OutputRouteTarget targetOn(int left, int right) {
    OutputRouteTarget t;
    t.leftChannelIndex = left;
    t.rightChannelIndex = right;
    t.passthroughExtraChannels = true;
    return t;
}

} // namespace

TEST(PassthroughInputPeak, ExtraChannelsOfTheFirstTapBufferAreMeasuredWithoutTheStereoPair) {
    DSPProcessor p;
    FloatBuffers in({6}), out({2});
    for (int f = 0; f < 64; ++f) {
        // The stereo pair is far louder than everything else, so including either of its channels
        // would give 0.9 instead of a value near 1e-5.
        in.set(0, f, 0, 0.9f);
        in.set(0, f, 1, -0.9f);
    }
    // Negative, so the result shows that the magnitude is taken. The NaN in the next frame lies in
    // the same window and must not reach the result.
    in.set(0, 10, 4, -3e-5f);
    in.set(0, 11, 5, std::numeric_limits<float>::quiet_NaN());
    in.set(0, 2, 3, 7e-5f); // before the window of most rows

    struct Row {
        const char* what;
        OutputRouteTarget target;
        int start, count;
        bool channelPassthrough;
        float expected;
    };
    // A start of 5 and a count of 40 cover frames 5 to 44, which hold the 3e-5 at frame 10 but not
    // the 7e-5 at frame 2. A start of 60 with a count of 40 is cut at the 64 frames of the buffer,
    // and frames 60 to 63 are zero on the extra channels.
    const Row rows[] = {
        {"both flags clear", targetOn(0, 1), 5, 40, false, 0.0f},
        {"pair 0/1", targetOn(0, 1), 5, 40, true, 3e-5f},
        {"whole buffer", targetOn(0, 1), 0, 64, true, 7e-5f},
        {"a pair outside the buffer becomes 0/1", targetOn(9, 9), 5, 40, true, 3e-5f},
        {"window past the end", targetOn(0, 1), 60, 40, true, 0.0f},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(p.passthroughInputPeak(in.list, out.list, 0, StreamSampleFormat::float32,
                                         StreamSampleFormat::float32, 4, &r.target, 1, 1, r.start, r.count, false,
                                         r.channelPassthrough),
                  r.expected)
            << r.what;
    }

    // A pair of 2/2 makes the right channel 0, so the loud channel 1 counts; the scan stops
    // once the input is clearly audible.
    const OutputRouteTarget same = targetOn(2, 2);
    // Just a lower bound is checked, because a scan that stops early need not have seen the
    // largest sample.
    EXPECT_GE(p.passthroughInputPeak(in.list, out.list, 0, StreamSampleFormat::float32, StreamSampleFormat::float32,
                                     4, &same, 1, 1, 5, 40, false, true),
              1e-4f);
}

TEST(PassthroughInputPeak, ExtraMonoBuffersCountOnlyForUnusedOutputBuffersOfTheSameShapeAndFormat) {
    DSPProcessor p;
    // Input: [another tap, the tap, extra 1, extra 2]; the window starts at the tap.
    FloatBuffers in({1, 1, 1, 1}), out({1, 1, 2});
    // Neither the tap's own 0.8 nor the 9e-5 of the buffer before it may count. The expected
    // values are smaller than both, so a window that starts at the wrong buffer fails the test.
    for (int f = 0; f < 64; ++f) in.set(1, f, 0, 0.8f);
    in.set(0, 3, 0, 9e-5f);
    in.set(2, 30, 0, 2e-5f);
    in.set(3, 30, 0, 6e-5f); // output 2 has two channels: not carried
    const OutputRouteTarget target = targetOn(0, 1);
    struct Row {
        const char* what;
        // Bit n stands for output buffer n being written by a target. Extra 1 pairs with output 1,
        // so 0b11 marks its place as taken and nothing is left to carry.
        std::uint64_t targetBufferMask;
        StreamSampleFormat outputFormat;
        float expected;
    };
    const Row rows[] = {
        {"output 1 free", 0b1, StreamSampleFormat::float32, 2e-5f},
        {"output 1 written by a target", 0b11, StreamSampleFormat::float32, 0.0f},
        {"formats differ", 0b1, StreamSampleFormat::int16, 0.0f},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(p.passthroughInputPeak(in.list, out.list, 1, StreamSampleFormat::float32, r.outputFormat, 4, &target,
                                         1, r.targetBufferMask, 0, 64, true, false),
                  r.expected)
            << r.what;
    }
}

TEST(PassthroughInputPeak, IntegerAndDoubleSamplesAreDecodedToFullScale) {
    DSPProcessor p;
    struct Row {
        StreamSampleFormat format;
        std::vector<unsigned char> sample; // little-endian bytes of channel 2
        float expected;
    };
    // The expected peaks are magnitudes relative to full scale: three steps of int16 give 3/32768,
    // and five steps of a 24-bit format give 5 times 2^-23. In the 24-in-32 row the top byte is
    // set but does not count. The unsupported format has non-zero bytes and still gives 0.
    const Row rows[] = {
        {StreamSampleFormat::int16, {0xfd, 0xff}, 3.0f / 32768},
        {StreamSampleFormat::int24, {0xfb, 0xff, 0xff}, float(5 * 0x1p-23)},
        {StreamSampleFormat::int24In32Low, {0x05, 0x00, 0x00, 0xff}, float(5 * 0x1p-23)},
        {StreamSampleFormat::int32, {0x00, 0x00, 0x01, 0x00}, float(65536 * 0x1p-31)},
        {StreamSampleFormat::float64, {0, 0, 0, 0, 0, 0, 0xf0, 0x3e}, float(0x1p-16)},
        {StreamSampleFormat::unsupported, {0x7f, 0x7f, 0x7f, 0x7f}, 0.0f},
    };
    for (const Row& r : rows) {
        const int size = int(r.sample.size());
        // One frame of three channels: 0 and 1 are the target's pair and stay zero, so channel 2
        // is the one sample that can set the peak. For int24 the size is 3 and the sample starts
        // at byte 6.
        std::vector<unsigned char> frame(3 * size, 0);
        std::memcpy(frame.data() + 2 * size, r.sample.data(), size);
        TestBuffer buffer{3, std::uint32_t(frame.size()), frame.data()};
        TestBufferList list{1, &buffer};
        const OutputRouteTarget target = targetOn(0, 1);
        EXPECT_EQ(p.passthroughInputPeak(list, list, 0, r.format, r.format, size, &target, 1, 1, 0, 1, false, true),
                  r.expected)
            << int(r.format);
    }
}
