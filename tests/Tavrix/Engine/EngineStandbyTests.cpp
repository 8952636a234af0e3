/*
 * Checks the engine's idle timer, soft standby, activity assertion and reported state one step at
 * a time. Instead of letting a pipeline start and fall silent, the tests write phases, aggregate
 * IDs and flags into the held state and then call the single engine step that reads them. Time
 * moves when a test advances the manual clock, so timer deadlines can be compared directly. The
 * world's state callback records what the engine publishes, and the activity history shows which
 * assertions were begun and in what order.
 */
#include "EngineWorld.hpp"
#include "TestSupport/EngineTestAccess.hpp"
#include "TestSupport/DSPProcessorTestAccess.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tavrix::test {
namespace {

// An engine marked as wanted on whose published states land in a vector. The callback captures
// this world, so the destructor stops the timer and tears the pipelines down while that vector
// still exists; the base that owns the engine is destroyed after it.
struct StandbyWorld : EngineWorld {
    StandbyWorld() {
        EngineTestAccess::setDesiredOn(e, true);
        e.setOnStateChange([this](const EngineState& s) { states.push_back(s); });
    }
    ~StandbyWorld() {
        EngineTestAccess::stopIdleTimer(e);
        EngineTestAccess::setDesiredOn(e, false);
        EngineTestAccess::teardownAllPipelines(e);
    }
    std::vector<std::string> reasons() const {
        std::vector<std::string> r;
        for (const auto& a : activities.history()) r.push_back(a.reason);
        return r;
    }
    /// The state as the engine tells it now, taken off the record of what it told.
    EngineState reported() {
        // Relies on publishing calling the callback before it returns, even when the state has not
        // changed since the last call. Taking the entry off again leaves the record holding just
        // what a test published itself.
        EngineTestAccess::publishEngineState(e);
        const EngineState s = states.back();
        states.pop_back();
        return s;
    }
    ProcessTapEngine& e = *engine;
    std::vector<EngineState> states;
};

TEST(EngineIdleTimer, ReschedulesOnlyWhenTheIntervalMovesMoreThanFiftyMilliseconds) {
    StandbyWorld w;
    EngineTestAccess::startIdleTimer(w.e, 1.5);
    const auto firstDeadline = w.e.state().idleTimer->nextDeadline();
    w.manual->advance(0.5);
    // A change of 0.02 s is below the 0.05 s limit, so the timer stays untouched. The clock moved
    // 0.5 s first, because a restarted timer would now be due 1.52 s from the new time and the
    // unchanged deadline rules that out.
    EngineTestAccess::rescheduleIdleTimer(w.e, 1.52);
    EXPECT_EQ(w.e.state().idleTimer->nextDeadline(), firstDeadline);
    EXPECT_EQ(w.e.state().currentIdleTimerInterval, 1.5);
    // A change of 0.1 s exceeds the limit, so the timer restarts and its 1.6 s count from now, not
    // from the first start.
    EngineTestAccess::rescheduleIdleTimer(w.e, 1.6);
    EXPECT_EQ(w.e.state().currentIdleTimerInterval, 1.6);
    EXPECT_NEAR(*w.e.state().idleTimer->nextDeadline(), w.manual->now() + 1.6, 1e-9);
    EXPECT_EQ(w.e.state().idleTimer->interval(), 1.6);
    EXPECT_EQ(w.e.state().idleTimer->leeway(), 0.25);

    EngineTestAccess::stopIdleTimer(w.e);
    EXPECT_FALSE(w.e.state().idleTimer);
    EXPECT_EQ(w.e.state().currentIdleTimerInterval, 0);
    EngineTestAccess::rescheduleIdleTimer(w.e, 1.5);
    EXPECT_TRUE(w.e.state().idleTimer) << "rescheduling without a timer creates one";
}

TEST(EngineSoftStandby, EnteringArmsEveryProcessorOnceAndSlowsTheTimer) {
    StandbyWorld w;
    auto route = w.addRoute("Headphones", {"a"}, noObject);
    // No aggregate is built; an ID other than noObject is enough for the main pipeline to count as
    // running, which lets the next assertion update take a token.
    heldState(w.e).mainPipeline.aggID = 7;
    EngineTestAccess::startIdleTimer(w.e, 1.5);
    EngineTestAccess::updateActivityAssertion(w.e, false);
    ASSERT_TRUE(w.e.state().activityAssertion.token);

    EngineTestAccess::enterSoftSilentStandby(w.e);
    EXPECT_TRUE(w.e.isInSoftSilentStandby());
    EXPECT_EQ(w.e.state().dsp->sharedWords().atomicSoftStandbyWakeArmed.load(), 1u);
    EXPECT_EQ(route->dsp->sharedWords().atomicSoftStandbyWakeArmed.load(), 1u) << "also a route that is not running";
    EXPECT_EQ(w.e.state().currentIdleTimerInterval, 5.0);
    EXPECT_FALSE(w.e.state().activityAssertion.token);

    // The render disarms by exchange when it hears signal; a second entry must not re-arm.
    w.e.state().dsp->setSoftStandbyWakeArmed(false);
    EngineTestAccess::enterSoftSilentStandby(w.e);
    EXPECT_EQ(w.e.state().dsp->sharedWords().atomicSoftStandbyWakeArmed.load(), 0u);
    EXPECT_EQ(w.e.state().currentIdleTimerInterval, 5.0);

    // Leaving undoes each effect of entering: the wake flags are disarmed, the timer returns from
    // 5.0 s to 1.5 s and the activity is taken again because the main pipeline still counts as
    // running.
    EngineTestAccess::exitSoftSilentStandby(w.e);
    EXPECT_FALSE(w.e.isInSoftSilentStandby());
    EXPECT_EQ(route->dsp->sharedWords().atomicSoftStandbyWakeArmed.load(), 0u);
    EXPECT_EQ(w.e.state().currentIdleTimerInterval, 1.5);
    EXPECT_TRUE(w.e.state().activityAssertion.token);
}

// Rescheduling without a timer creates one, as the first test shows, so the way out of standby has
// to look for an existing timer before it restores the interval. The standby flag is set directly
// here to reach that case.
TEST(EngineSoftStandby, ExitingWithoutAnIdleTimerCreatesNone) {
    StandbyWorld w;
    EngineTestAccess::setSoftSilentStandby(w.e, true);
    EngineTestAccess::exitSoftSilentStandby(w.e);
    EXPECT_FALSE(w.e.isInSoftSilentStandby());
    EXPECT_FALSE(w.e.state().idleTimer);
}

TEST(EngineSoftStandby, TheIdleTimerTicksOncePerFiveSecondsInStandby) {
    StandbyWorld w;
    // This measures the timer alone: with no pipeline a live evaluation would stop it.
    EngineTestAccess::setDesiredOn(w.e, false);
    EngineTestAccess::startIdleTimer(w.e, 1.5);
    EngineTestAccess::enterSoftSilentStandby(w.e);
    const double start = w.manual->now();
    int ticks = 0;
    // Jumps from deadline to deadline and counts those within 20 s: 5, 10, 15 and 20 give four.
    // The tolerance of 1e-9 keeps the tick at exactly 20 s in the count despite rounding.
    while (w.manual->now() < start + 20.0 - 1e-9) {
        const auto next = w.e.state().idleTimer->nextDeadline();
        ASSERT_TRUE(next);
        if (*next > start + 20.0 + 1e-9) break;
        w.manual->advanceTo(*next);
        ++ticks;
    }
    EXPECT_EQ(ticks, 4);
}

TEST(EngineActivity, ReasonsFollowWhatRunsAndTheFirstReasonStays) {
    StandbyWorld w;
    EngineTestAccess::setMainPhase(w.e, MainPhase::starting);
    EngineTestAccess::updateActivityAssertion(w.e, true);
    EngineTestAccess::setMainPhase(w.e, MainPhase::settled);
    heldState(w.e).mainPipeline.aggID = 7;
    // The phase has moved on from starting, but the token taken then is kept, so the history gains
    // no second entry.
    EngineTestAccess::updateActivityAssertion(w.e, false);
    EXPECT_TRUE(w.e.state().activityAssertion.token) << "a running pipeline keeps the instant-wake activity";
    EXPECT_EQ(w.reasons(), std::vector<std::string>{"Tavrix instant audio wake"});

    EngineTestAccess::setSoftSilentStandby(w.e, true);
    EngineTestAccess::updateActivityAssertion(w.e, false);
    EXPECT_FALSE(w.e.state().activityAssertion.token);
    EngineTestAccess::setSoftSilentStandby(w.e, false);

    EngineTestAccess::setMainPhase(w.e, MainPhase::autoStartStandby);
    EngineTestAccess::updateActivityAssertion(w.e, false);
    EXPECT_FALSE(w.e.state().activityAssertion.token) << "automatic-start standby with no route";
    EngineTestAccess::publishEngineState(w.e);
    // The phase decides here: the main pipeline still carries aggregate ID 7, yet the engine
    // reports sleeping. No target was set, so the device name falls back to "Output".
    EXPECT_EQ(w.states.back(), EngineState(EngineState::Sleeping{"Output"}));

    // A live route brings the activity back during automatic-start standby, this time with the
    // real-time processing reason; the deferred dark wake below then drops it.
    w.addRoute("Headphones", {"a"}, 9)->isHotUpdating = true;
    EngineTestAccess::updateActivityAssertion(w.e, false);
    EngineTestAccess::setPowerState(w.e, PowerState::DarkWakeDeferred{1});
    EngineTestAccess::updateActivityAssertion(w.e, false);
    EXPECT_FALSE(w.e.state().activityAssertion.token) << "not live";
    // The history keeps activities that have ended, so two entries prove that the repeated updates
    // neither restarted nor renamed a held one.
    EXPECT_EQ(w.reasons(), (std::vector<std::string>{"Tavrix instant audio wake", "Tavrix real-time audio processing"}));
    for (const auto& a : w.activities.history()) EXPECT_EQ(a.options, 0xff00efffffULL);
    EXPECT_TRUE(w.activities.activeActivities().empty());
}

TEST(EngineReportedState, EachConditionReportsItsState) {
    StandbyWorld w;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    auto& e = w.e;
    heldState(e).mainPipeline.targetDeviceID = w.hw->deviceID("Speakers");
    heldState(e).mainPipeline.targetUID = "Speakers";
    heldState(e).mainPipeline.aggID = 7;
    // No bypass flag is set, so the low rate alone makes this a call: 16000 counts as low, 32000
    // no longer does.
    heldState(e).mainPipeline.sampleRate = 16000;
    EXPECT_EQ(w.reported(), EngineState(EngineState::CallBypass{"Desk Speakers"}));
    heldState(e).mainPipeline.sampleRate = 32000;
    EXPECT_EQ(w.reported(), EngineState(EngineState::Active{"Desk Speakers", 32000, 0}));
    // Comparisons with NaN are false, so the rate test must be phrased so that a false result
    // means not low. Just the kind of state is checked, since NaN does not equal itself.
    heldState(e).mainPipeline.sampleRate = nan;
    EXPECT_TRUE(w.reported().is<EngineState::Active>()) << "a rate that is not a number is not low";
    heldState(e).mainPipeline.sampleRate = 48000;

    heldState(e).mainPipeline.isSurroundBypassed = true;
    heldState(e).mainPipeline.surroundChannelCount = 6;
    EXPECT_EQ(w.reported(), EngineState(EngineState::SurroundBypass{"Desk Speakers", 6}));
    // The earlier flags stay set while new ones are added, so each step shows precedence: a call
    // outranks surround, and a foreign hog-mode owner outranks both.
    heldState(e).mainPipeline.isCallBypassed = true;
    EXPECT_TRUE(w.reported().is<EngineState::CallBypass>());
    heldState(e).mainPipeline.hogModeOwnerPID = 77;
    EXPECT_TRUE(w.reported().is<EngineState::ExclusiveBypass>());
    heldState(e).mainPipeline.hogModeOwnerPID.reset();
    heldState(e).mainPipeline.isCallBypassed = heldState(e).mainPipeline.isSurroundBypassed = false;

    w.addRoute("Headphones", {"a"}, 9);
    // The suspicion replaces the active state while pipelines run; once the detector is back to
    // monitoring, the same setup reports active with one route.
    EngineTestAccess::silentTapDetector(e).state = SilentTapDetector::State::permissionSuspectedSilentTap;
    EXPECT_EQ(w.reported(), EngineState(EngineState::PermissionSuspectedSilentTap{"Desk Speakers"}));
    EngineTestAccess::silentTapDetector(e).state = SilentTapDetector::State::monitoring;
    EXPECT_EQ(w.reported(), EngineState(EngineState::Active{"Desk Speakers", 48000, 1}));

    // Suspected, but nothing runs: sleeping when the output can be tapped, standby otherwise.
    EngineTestAccess::teardownAllPipelines(e);
    EngineTestAccess::silentTapDetector(e).state = SilentTapDetector::State::permissionSuspectedSilentTap;
    EXPECT_EQ(w.reported(), EngineState(EngineState::Sleeping{"Desk Speakers"}));
    // Neither the UID nor the object ID names a device on the machine now, so there is nothing to
    // tap and no name to show.
    heldState(e).mainPipeline.targetUID = "Elsewhere";
    heldState(e).mainPipeline.targetDeviceID = 999999;
    EXPECT_EQ(w.reported(), EngineState(EngineState::Standby{"Output"}));
    heldState(e).lastPlanNeedsAnyTap = false;
    heldState(e).mainPipeline.targetDeviceID = noObject;
    EXPECT_EQ(w.reported(), EngineState(EngineState::Standby{"Output"}));

    EngineTestAccess::setDesiredOn(e, false);
    EXPECT_EQ(w.reported(), EngineState(EngineState::Off{}));
    // Off was already reported and popped above, so the single entry left shows that an unchanged
    // state is published again and that the helper left nothing behind.
    EngineTestAccess::publishEngineState(e);
    EXPECT_EQ(w.states, std::vector<EngineState>{EngineState::Off{}});
}

} // namespace
} // namespace tavrix::test
