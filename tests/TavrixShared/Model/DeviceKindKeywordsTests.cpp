/*
 * Checks that German speaker and French headphone words match in capitals, the accented É
 * included, and that "Speakers" does not count as a headphone word.
 */
#include "TavrixShared/Model/DeviceKindKeywords.hpp"

#include <gtest/gtest.h>

using namespace tavrix;

TEST(DeviceKindKeywords, LocalizedKeywordTestsIgnoreLetterCase) {
    EXPECT_TRUE(DeviceKindKeywords::containsLocalizedSpeakerKeyword("LAUTSPRECHER Küche"));
    EXPECT_TRUE(DeviceKindKeywords::containsLocalizedHeadphoneKeyword("ÉCOUTEURS"));
    EXPECT_FALSE(DeviceKindKeywords::containsLocalizedSpeakerKeyword("AirPods"));
    EXPECT_FALSE(DeviceKindKeywords::containsLocalizedHeadphoneKeyword("Speakers"));
}
