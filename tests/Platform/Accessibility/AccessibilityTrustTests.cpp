/*
 * Checks two trust backends: the system one refuses even when asked to prompt, while the simulated
 * one returns a settable answer and counts prompts.
 */
#include "Platform/Accessibility/AccessibilityTrust.hpp"

#include <gtest/gtest.h>

namespace tavrix::accessibility {
namespace {

TEST(AccessibilityTrust, TheSystemBackendIsNeverTrustedEvenWhenAsked) {
    SystemAccessibilityTrust system;
    EXPECT_FALSE(system.isTrusted());
    EXPECT_FALSE(system.requestTrust(true));
}

TEST(AccessibilityTrust, TheSimulatedBackendAnswersWhatTheTestSetAndCountsOnlyPrompts) {
    SimulatedAccessibilityTrust trust;
    EXPECT_FALSE(trust.requestTrust(false));
    // A request made with false leaves the prompt count alone.
    EXPECT_EQ(trust.prompts(), 0);
    trust.setTrusted(true);
    EXPECT_TRUE(trust.requestTrust(true));
    EXPECT_TRUE(trust.isTrusted());
    EXPECT_EQ(trust.prompts(), 1);
}

} // namespace
} // namespace tavrix::accessibility
