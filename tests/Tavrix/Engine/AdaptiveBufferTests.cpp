/*
 * Checks how a raised buffer size is taken back after a long enough quiet time. The rule is first
 * tried on plain variables, then through the engine for the main pipeline and for a route, and
 * last by letting a whole world fall silent. Each call goes down at most one step, from 1024 to
 * 512 and from there to no override, which stands for the native size.
 */
#include "MainPipelineWorld.hpp"

#include "Tavrix/Engine/AdaptiveBuffer.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace tavrix::test {
namespace {

TEST(AdaptiveBuffer, StepsDownOneStepOnlyAfterBothTimesLieThreeMinutesBack) {
    struct Case {
        const char* name;
        std::optional<std::uint32_t> override;
        // Ages in seconds before now: 179.9 at now = 1000 becomes the time 820.1.
        double sinceOverload, sinceRaise;
        std::optional<std::uint32_t> after;
        AdaptiveBufferStep step;
    };
    const double nan = std::nan("");
    // 180 s exactly is enough and 179.9 s is not, for either of the two times. Comparisons with
    // NaN are false, so an unusable overload time must count as not yet quiet.
    for (const Case& c : {Case{"1024 quiet", 1024, 200, 200, 512, AdaptiveBufferStep::steppedDownTo512},
                          Case{"512 quiet", 512, 200, 180, std::nullopt, AdaptiveBufferStep::restoredNative},
                          Case{"512 overload 179.9 s ago", 512, 179.9, 500, 512, AdaptiveBufferStep::none},
                          Case{"1024 raised 179.9 s ago", 1024, 500, 179.9, 1024, AdaptiveBufferStep::none},
                          Case{"overload time not a number", 1024, nan, 500, 1024, AdaptiveBufferStep::none},
                          Case{"native", std::nullopt, 500, 500, std::nullopt, AdaptiveBufferStep::none}}) {
        SCOPED_TRACE(c.name);
        std::optional<std::uint32_t> override = c.override;
        const double now = 1000;
        double raisedAt = now - c.sinceRaise;
        bool warning = true;
        // The braces bind the local variables themselves, which is why the checks below see them
        // change.
        EXPECT_EQ(stepDownAdaptiveBuffer({override, now - c.sinceOverload, raisedAt, warning}, now), c.step);
        EXPECT_EQ(override, c.after);
        EXPECT_EQ(warning, c.step == AdaptiveBufferStep::none);
        // Stepping to 512 restarts the wait by moving the raise time to now; going native leaves
        // that time as it was.
        EXPECT_EQ(raisedAt, c.step == AdaptiveBufferStep::steppedDownTo512 ? now : now - c.sinceRaise);
    }
}

TEST(AdaptiveBuffer, TheEngineWalksBackTo512ThenNativeWithItsLogLines) {
    EngineWorld w;
    ProcessTapEngine& e = *w.engine;
    heldState(e).mainPipeline.adaptiveBufferOverride = 1024;
    EngineTestAccess::stepDownAdaptiveBufferIfStable(e, 500);
    EXPECT_EQ(e.state().mainPipeline.adaptiveBufferOverride, 512u);
    // The step at 500 restarted the wait: 679.9 is 179.9 s later and too early, 680 is exactly 180
    // s later.
    EngineTestAccess::stepDownAdaptiveBufferIfStable(e, 679.9);
    EXPECT_EQ(e.state().mainPipeline.adaptiveBufferOverride, 512u)
        << "a second step waits for its own quiet period";
    EngineTestAccess::stepDownAdaptiveBufferIfStable(e, 680);
    EXPECT_FALSE(e.state().mainPipeline.adaptiveBufferOverride);
    // With no override left the call does nothing, and the log keeps its two lines.
    EngineTestAccess::stepDownAdaptiveBufferIfStable(e, 2000);
    EXPECT_EQ(w.log, (std::vector<std::string>{"Adaptive buffer stepped down quietly after sustained stability -> 512 frames",
                                               "Adaptive buffer restored to native size after sustained stability"}));

    RoutePipeline route;
    route.deviceInfo.name = "Headphones";
    route.adaptiveBufferOverride = 1024;
    EngineTestAccess::stepDownRouteAdaptiveBufferIfStable(e, route, 500);
    // 200 s after the first step, so the route's own wait is over as well.
    EngineTestAccess::stepDownRouteAdaptiveBufferIfStable(e, route, 700);
    EXPECT_FALSE(route.adaptiveBufferOverride);
    EXPECT_EQ(w.logCount("Route 'Headphones' adaptive buffer stepped down -> 512 frames"), 1);
    EXPECT_EQ(w.logCount("Route 'Headphones' adaptive buffer restored to native size"), 1);
}

TEST(AdaptiveBuffer, SleepingTheMainTapAfterSilenceStepsTheBufferDown) {
    MainPipelineWorld w;
    w.switchOn();
    heldState(*w.engine).mainPipeline.adaptiveBufferOverride = 1024;
    for (std::int32_t pid : {musicPID, voicePID}) w.hw->setPlaying(pid, false);
    w.run(38.0);
    // The aggregate has to be gone first, since going to sleep is what triggers the step.
    ASSERT_EQ(w.engine->state().mainPipeline.aggID, noObject);
    // Falling asleep takes one step and does not go straight to native.
    EXPECT_EQ(w.engine->state().mainPipeline.adaptiveBufferOverride, 512u);
    EXPECT_EQ(w.logCount("-> 512 frames"), 1);
}

} // namespace
} // namespace tavrix::test
