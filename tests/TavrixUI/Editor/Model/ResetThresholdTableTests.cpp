/*
 * Checks that the Quick EQ chip shows as soon as one band's offset exceeds 0.05 dB in either
 * direction.
 */
#include "TavrixUI/Editor/Model/EQEditorDerived.hpp"

#include <gtest/gtest.h>

using namespace tavrix;

TEST(ResetThresholds, TheQuickEQChipShowsWhileAnyOneOffsetIsMoreThanATwentiethOfADecibelOff) {
    // The limit itself stays hidden, and bands are not added up: three times 0.05 makes 0.15, yet
    // the chip is not shown.
    const std::pair<QuickEQOffset, bool> cases[] = {
        {{0.06, 0, 0}, true},    {{0, 0.06, 0}, true},      {{0, 0, 0.06}, true},       {{-0.06, 0, 0}, true},
        {{0, -0.06, 0}, true},   {{0, 0, -0.06}, true},     {{0.05, 0.05, 0.05}, false}, {{-0.05, -0.05, -0.05}, false},
        {{0.04, -0.04, 0}, false},
    };
    for (const auto& [offset, shown] : cases)
        EXPECT_EQ(isQuickEQChipShown(offset), shown) << offset.bassDB << "/" << offset.midDB << "/" << offset.trebleDB;
}
