/*
 * Measures the peak of each meter slot from raw audio buffers and compares it with hand-made
 * input. A SidecarMeterState hands the buffers of a list to its slots in order, decodes them by
 * the slot's format and keeps a running maximum, in its own words or in a shared region. A peak
 * just over 0.005 also sets the slot's bit in a mask. The I/O procedure wraps this and silences
 * the output.
 */
#include "Tavrix/Engine/SidecarMeters.hpp"
#include "TestSupport/AllocationGuard.hpp"
#include "TavrixShared/Protocol/SharedTelemetryRegion.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

namespace tavrix::test {
namespace {

using coreaudio::AudioBuffer;
using coreaudio::AudioBufferList;

template <class T> std::vector<std::uint8_t> bytesOf(std::initializer_list<T> values) {
    std::vector<std::uint8_t> b(values.size() * sizeof(T));
    std::memcpy(b.data(), std::data(values), b.size());
    return b;
}

// Writes the low three bytes of each value, lowest first: −4194304 (0xFFC00000) becomes 00 00 C0.
// The cast to unsigned makes the shift of a negative value plain bit movement.
std::vector<std::uint8_t> int24(std::initializer_list<std::int32_t> values) {
    std::vector<std::uint8_t> b;
    for (std::int32_t v : values)
        for (int k = 0; k < 3; ++k) b.push_back(std::uint8_t(std::uint32_t(v) >> (8 * k)));
    return b;
}

// The list points into `buffers`, and those point into `data`, so an object must outlive every use
// of its list, and a copy would still point at the original. An empty entry becomes a null pointer
// with size 0.
struct Buffers {
    std::vector<std::vector<std::uint8_t>> data;
    std::vector<AudioBuffer> buffers;
    AudioBufferList list;
    explicit Buffers(std::vector<std::vector<std::uint8_t>> d) : data(std::move(d)) {
        for (auto& b : data) buffers.push_back({1, std::uint32_t(b.size()), b.empty() ? nullptr : b.data()});
        list = {std::uint32_t(buffers.size()), buffers.data()};
    }
};

TEST(SidecarMeterState, ConstructionClampsTheSlotsAndFillsMissingCountsAndFormats) {
    SidecarMeterState s(30, {3, 0}, {StreamSampleFormat::int16}, nullptr);
    EXPECT_EQ(s.slotCount, 24);
    EXPECT_EQ(s.slotBufferCounts[0], 3);
    EXPECT_EQ(s.slotBufferCounts[1], 1) << "below 1 becomes 1";
    EXPECT_EQ(s.slotBufferCounts[2], 1);
    EXPECT_EQ(s.slotFormats[0], StreamSampleFormat::int16);
    EXPECT_EQ(s.slotFormats[1], StreamSampleFormat::float32);
    EXPECT_EQ(SidecarMeterState(-2, {}, {}, nullptr).slotCount, 0);
}

TEST(SidecarMeterState, EachFormatIsDecodedToItsFullScalePeak) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* name;
        StreamSampleFormat format;
        std::vector<std::uint8_t> bytes;
        float peak;
    };
    // Integer peaks are fractions of 2^15, 2^23 or 2^31: −16384/32768 and −4194304/8388608 give
    // 0.5, and 2^29/2^31 gives 0.25. In 0x7FC00000 the top byte must be ignored; the low 24 bits
    // C00000 are −4194304 again, hence 0.5.
    const Case cases[] = {
        {"float32", StreamSampleFormat::float32, bytesOf<float>({0.1f, -0.25f}), 0.25f},
        {"float32 with NaN and infinity", StreamSampleFormat::float32, bytesOf<float>({nan, 0.125f, -inf}), 0.125f},
        {"float64", StreamSampleFormat::float64, bytesOf<double>({-0.5, 0.25}), 0.5f},
        {"int16", StreamSampleFormat::int16, bytesOf<std::int16_t>({-16384, 100}), 0.5f},
        {"int24", StreamSampleFormat::int24, int24({-4194304, 5}), 0.5f},
        {"int24 in the low bits of 32", StreamSampleFormat::int24In32Low,
         bytesOf<std::int32_t>({std::int32_t(0x7FC00000), 0}), 0.5f},
        {"int32", StreamSampleFormat::int32, bytesOf<std::int32_t>({1 << 29}), 0.25f},
        {"unsupported", StreamSampleFormat::unsupported, bytesOf<float>({0.9f}), 0},
        {"only non-finite", StreamSampleFormat::float32, bytesOf<float>({nan, inf}), 0},
    };
    for (const Case& c : cases) {
        SidecarMeterState s(1, {1}, {c.format}, nullptr);
        Buffers in({c.bytes});
        s.measure(&in.list);
        EXPECT_FLOAT_EQ(s.peak(0), c.peak) << c.name;
        EXPECT_EQ(s.atomicCallbackCount.load(), 1u) << c.name;
    }
}

TEST(SidecarMeterState, SlotsOwnTheirBuffersAndOnlyPeaksAboveTheThresholdMarkThem) {
    // Slot 0 owns two buffers, slot 1 one, slot 2 one; slot 3 has none left.
    SidecarMeterState s(4, {2, 1, 1, 1}, {}, nullptr);
    // Slot 0 takes the larger of 0.005 and 0.001, slot 1 gets 0.0051 and slot 2 the empty buffer.
    // The counts ask for five buffers but the list has four, so slot 3 must not read past its end.
    Buffers in({bytesOf<float>({0.005f}), bytesOf<float>({0.001f}), bytesOf<float>({0.0051f}), {}});
    {
        // Measuring runs inside the audio callback, where allocating or freeing memory could
        // block.
        AllocationGuard guard;
        s.measure(&in.list);
        EXPECT_EQ(guard.allocations() + guard.releases(), 0u);
    }
    EXPECT_FLOAT_EQ(s.peak(0), 0.005f);
    EXPECT_FLOAT_EQ(s.peak(1), 0.0051f);
    EXPECT_EQ(s.peak(2), 0) << "a buffer without data";
    EXPECT_EQ(s.atomicCoreRecentPeakSlotMask.load(), 0b10u) << "0.005 sets no bit, 0.0051 does";

    // Slot 1 gets only 0.001 this time, yet keeps its peak of 0.0051 and its bit: measuring adds
    // to both and clears neither.
    Buffers louder({bytesOf<float>({0.5f}), {}, bytesOf<float>({0.001f}), {}});
    s.measure(&louder.list);
    EXPECT_FLOAT_EQ(s.peak(0), 0.5f) << "a running maximum";
    EXPECT_FLOAT_EQ(s.peak(1), 0.0051f);
    EXPECT_EQ(s.atomicCoreRecentPeakSlotMask.load(), 0b11u);
    // A call without a list still counts, which makes it the third.
    s.measure(nullptr);
    EXPECT_EQ(s.atomicCallbackCount.load(), 3u);
}

TEST(SidecarMeterState, WithARegionThePeaksGoToItsSidecarWords) {
    std::shared_ptr<SharedTelemetryRegion> region = SharedTelemetryRegion::createOwner();
    ASSERT_TRUE(region);
    SidecarMeterState s(2, {}, {}, region);
    Buffers in({bytesOf<float>({0.1f}), bytesOf<float>({0.25f})});
    s.measure(&in.list);
    const auto peaks = region->readAndResetSidecarSlotPeaks(2);
    EXPECT_FLOAT_EQ(peaks[0], 0.1f);
    EXPECT_FLOAT_EQ(peaks[1], 0.25f);
    // With a region, the state's own words stay untouched, so a peak isn't kept in two places.
    EXPECT_EQ(s.privatePeakBits[0].load(), 0u);
}

TEST(SidecarMeterState, TheIOProcSilencesTheOutputAndMeasuresOnlyWithItsState) {
    SidecarMeterState s(1, {}, {}, nullptr);
    Buffers in({bytesOf<float>({0.3f})});
    std::vector<float> out(8, 0.7f);
    AudioBuffer ob{2, std::uint32_t(out.size() * 4), out.data()};
    AudioBufferList outList{1, &ob};
    {
        AllocationGuard guard;
        // The first call has a state and measures; the second has none and must still return 0,
        // leaving the counter at 1.
        EXPECT_EQ(sidecarMeterIOProc(1, nullptr, &in.list, nullptr, &outList, nullptr, &s), 0);
        EXPECT_EQ(sidecarMeterIOProc(1, nullptr, &in.list, nullptr, &outList, nullptr, nullptr), 0);
        EXPECT_EQ(guard.allocations(), 0u);
    }
    EXPECT_EQ(out, std::vector<float>(8, 0.0f));
    EXPECT_EQ(s.atomicCallbackCount.load(), 1u);
    EXPECT_FLOAT_EQ(s.peak(0), 0.3f);
}

} // namespace
} // namespace tavrix::test
