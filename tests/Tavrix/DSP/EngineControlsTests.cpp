/*
 * Exercises the software master write and the slot peak meters of a DSPProcessor. A master write
 * carries an epoch that is judged against the last one applied, while a peak raised through
 * telemetry() stays until takeSlotPeaks collects and clears it. The meters live in a region that
 * is either private to the processor or passed in by the caller.
 */
#include "Tavrix/DSP/DSPProcessor.hpp"
#include "TavrixShared/Protocol/SharedTelemetryRegion.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace tavrix {
namespace {

TEST(DSPProcessor, AStaleSoftwareMasterIsRefusedUnlessForced) {
    DSPProcessor dsp;
    ASSERT_TRUE(dsp.setSoftwareMaster(false, 5, false, 0.5));
    // Epoch 4 is older than the applied 5, so the call returns false and both gain and mute keep
    // their values.
    EXPECT_FALSE(dsp.setSoftwareMaster(true, 4, false, 0.1));
    EXPECT_EQ(dsp.dspShadow().softwareMasterGain, 0.5);
    EXPECT_FALSE(dsp.dspShadow().softwareMasterMuted);
    EXPECT_TRUE(dsp.setSoftwareMaster(true, 4, true, 0.1));
    EXPECT_EQ(dsp.dspShadow().softwareMasterGain, 0.1);
    EXPECT_TRUE(dsp.dspShadow().softwareMasterMuted);
    EXPECT_EQ(dsp.writerLastAppliedDSPEpoch, 5u) << "a forced write leaves the epoch";
    // An epoch equal to the last applied one is accepted, and a NaN gain becomes 1.0.
    EXPECT_TRUE(dsp.setSoftwareMaster(false, 5, false, std::numeric_limits<double>::quiet_NaN()));
    EXPECT_EQ(dsp.dspShadow().softwareMasterGain, 1.0);
}

TEST(DSPProcessor, SlotPeaksAreTakenOnceAndCappedAtTwentyFourSlots) {
    DSPProcessor dsp;
    dsp.telemetry().raiseSlotPeak(0, 0.5f);
    dsp.telemetry().raiseSlotPeak(23, 0.25f);
    // Taking zero slots must leave both peaks in place for the next call.
    EXPECT_TRUE(dsp.takeSlotPeaks(0).empty());
    const auto peaks = dsp.takeSlotPeaks(30);
    ASSERT_EQ(peaks.size(), 24u);
    EXPECT_EQ(peaks[0], 0.5f);
    EXPECT_EQ(peaks[23], 0.25f);
    EXPECT_EQ(dsp.takeSlotPeaks(1), std::vector<float>{0.0f});
}

TEST(DSPProcessor, ProcessorsWithoutARegionEachMeterIntoAPrivateOneOfTheirOwn) {
    DSPProcessor first;
    DSPProcessor second;
    first.telemetry().raiseSlotPeak(2, 0.5f);
    EXPECT_EQ(second.takeSlotPeaks(3)[2], 0.0f);
    EXPECT_EQ(first.takeSlotPeaks(3)[2], 0.5f);
    EXPECT_EQ(first.telemetryRegion().backingFD(), -1) << "no descriptor: no other process can map it";
}


TEST(DSPProcessor, TheMainProcessorTakesItsSlotPeaksFromTheSharedRegion) {
    auto region = SharedTelemetryRegion::createOwner();
    ASSERT_TRUE(region);
    // The region is declared before the processor, so it outlives the object that was given its
    // raw pointer.
    DSPProcessor dsp(region.get());
    dsp.telemetry().raiseSlotPeak(1, 0.75f);
    EXPECT_EQ(dsp.takeSlotPeaks(2), (std::vector<float>{0.0f, 0.75f}));
    EXPECT_EQ(region->peekSlotPeaks(2), (std::vector<float>{0.0f, 0.0f}));
}
} // namespace
} // namespace tavrix
