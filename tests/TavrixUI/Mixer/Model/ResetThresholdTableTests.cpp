/*
 * Table test that feeds one quick EQ offset at a time into the store and checks whether the strip
 * model calls it non-zero.
 */
#include "MixerRowFixture.hpp"
#include "TavrixUI/Mixer/Model/MixerSoundMagicStripModel.hpp"
#include "TestSupport/EQStoreSnapshot.hpp"

#include <gtest/gtest.h>

using namespace tavrix;
using namespace tavrix::test;

namespace {
struct ResetThresholds : MixerStoreFixture {};
} // namespace

TEST_F(ResetThresholds, TheStripCountsQuickEQAsNonZeroWhileAnyOneOffsetIsMoreThanATwentiethOfADecibelOff) {
    // Bands are judged one by one, not summed: 0.05 on all three still counts as zero, while a
    // lone 0.06 of either sign does not.
    const std::pair<QuickEQOffset, bool> cases[] = {
        {{0.06, 0, 0}, true},    {{0, 0.06, 0}, true},      {{0, 0, 0.06}, true},       {{-0.06, 0, 0}, true},
        {{0, -0.06, 0}, true},   {{0, 0, -0.06}, true},     {{0.05, 0.05, 0.05}, false}, {{-0.05, -0.05, -0.05}, false},
    };
    for (const auto& [offset, nonZero] : cases) {
        givenCoreChange(store, [&](CoreStateSnapshot& s) { s.quickEQOffset = offset; });
        EXPECT_EQ(MixerSoundMagicStripModel::isQuickEQNonZero(store), nonZero)
            << offset.bassDB << "/" << offset.midDB << "/" << offset.trebleDB;
    }
}
