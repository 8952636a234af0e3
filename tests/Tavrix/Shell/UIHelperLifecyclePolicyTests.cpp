/*
 * Checks the rules for respawning the UI helper after crashes, for letting it shut down when idle,
 * and for sorting messages into window requests and UI commands. Uptimes are passed in as plain
 * seconds, so the tests need no clock and no waiting.
 */
#include "Tavrix/Shell/UIHelperLifecyclePolicy.hpp"

#include <gtest/gtest.h>

#include <optional>

namespace tavrix {
namespace {

using M = CoreToUIMessage;

TEST(UIHelperLifecyclePolicy, CrashesInTheWindowBackOffAndStopAtTheLimit) {
    UIHelperLifecyclePolicy policy;
    // The first crash respawns at once, then the delay doubles from 0.125; the sixth crash in the
    // window is refused.
    const std::optional<double> expected[] = {0.0, 0.125, 0.25, 0.5, 1.0, std::nullopt, std::nullopt};
    double t = 100;
    for (const auto& delay : expected) {
        EXPECT_EQ(policy.recordUnexpectedCrash(t), delay) << "at " << t;
        t += 1;
    }
    // Every exit counts, also a refused one: the window must empty before respawns resume.
    EXPECT_EQ(policy.recentUnexpectedCrashUptimes.size(), 7u);
    EXPECT_EQ(policy.recordUnexpectedCrash(131), std::nullopt);
    // The refused exit at 131 was recorded as well. It has left the window 30.5 seconds later, so
    // the delays start again at 0.
    EXPECT_EQ(policy.recordUnexpectedCrash(161.5), 0.0);
}

TEST(UIHelperLifecyclePolicy, TheDelayIsCappedAtTwoSecondsWithALargerLimit) {
    UIHelperLifecyclePolicy policy;
    policy.maxCrashesInWindow = 9;
    std::optional<double> last;
    for (int i = 0; i < 9; ++i)
        last = policy.recordUnexpectedCrash(10 + i);
    // Doubling alone would give 0.125 * 2^7 = 16 seconds for the ninth crash.
    EXPECT_EQ(last, 2.0);
    EXPECT_EQ(policy.recordUnexpectedCrash(20), std::nullopt);
}

TEST(UIHelperLifecyclePolicy, IdleShutdownWaitsForTheGraceAndAnEmptyQueue) {
    UIHelperLifecyclePolicy policy;
    EXPECT_TRUE(policy.allowsIdleShutdown(0, false)) << "no command was ever sent";
    policy.lastOutboundUICommandUptime = 50;
    EXPECT_FALSE(policy.allowsIdleShutdown(50.4, false));
    // The grace of 0.5 seconds is inclusive, and 50.5 - 50 is exact in binary.
    EXPECT_TRUE(policy.allowsIdleShutdown(50.5, false));
    EXPECT_TRUE(policy.allowsIdleShutdown(50.6, false));
    // Ten seconds have passed, but a queue that is not empty still forbids the shutdown.
    EXPECT_FALSE(policy.allowsIdleShutdown(60, true));
}

TEST(UIHelperLifecyclePolicy, WindowRequestsAndUICommandsAreTheirCases) {
    struct Case {
        M message;
        bool window;
        bool command;
    };
    // Every window request here is also a UI command, but the two HUD messages are commands that
    // open no window.
    const Case cases[] = {
        {M::ShowMixer{}, true, true},         {M::ShowEQ{}, true, true},
        {M::ShowSettings{}, true, true},      {M::ShowOnboarding{}, true, true},
        {M::ShowDiagnostics{}, true, true},   {M::ShowHotKeys{}, true, true},
        {M::ShowAbout{}, true, true},         {M::ShowHUDMessage{}, false, true},
        {M::ShowHUDVolume{}, false, true},    {M::CloseMixer{}, false, false},
        {M::CloseAllWindows{}, false, false}, {M::PlayVerificationChime{}, false, false},
        {M::Snapshot{}, false, false},        {M::Shutdown{}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message.caseName());
        EXPECT_EQ(UIHelperLifecyclePolicy::isWindowRequest(c.message), c.window);
        EXPECT_EQ(UIHelperLifecyclePolicy::isUICommand(c.message), c.command);
    }
}

} // namespace
} // namespace tavrix
