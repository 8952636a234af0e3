/*
 * Runs the audio permission check along its two paths. With a main pipeline in place the check
 * watches the callback counters of the processors already running; without one, or when a fresh
 * probe is forced, it builds a temporary tap and aggregate and listens there. The chime callback
 * is the hinge of most tests: it is where they move the counters or start a player, so the cause
 * of an answer is known. Building and removing the probe is queued work, hence runUntilIdle before
 * a monitor is expected and again before its objects are gone. The remaining tests call the
 * probe's build, render callback and teardown directly.
 */
#include "MainPipelineWorld.hpp"
#include "Platform/CoreAudio/Dictionary.hpp"
#include "TestSupport/AllocationGuard.hpp"
#include "TestSupport/DSPProcessorTestAccess.hpp"

#include "Platform/Dispatch/Clock.hpp"
#include "TestSupport/EngineTestAccess.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <limits>

namespace tavrix::test {
namespace {

using Status = AudioPermissionProbeStatus;
using State = SilentTapDetector::State;

// Compared as a whole, so an answer with the right status but a wrong flag or an unexpected code
// fails the test.
struct Result {
    Status status;
    std::optional<std::int32_t> code;
    bool live, silent;
    bool operator==(const Result&) const = default;
};
const Result passed{Status::granted, std::nullopt, true, false};
const Result failedSilent{Status::needsAttention, std::nullopt, false, true};
// Neither live nor silent: nothing was learned about the permission, unlike failedSilent, where
// callbacks did arrive but held only zeros.
const Result inconclusive{Status::failed, std::nullopt, false, false};

// Records what a run calls back. Both callbacks capture this, so the object must stay in place for
// as long as the run may still answer. Answers are appended rather than overwritten, which makes a
// second one visible.
struct Verification {
    std::vector<Result> results;
    std::vector<double> chimeDeadlines;
    std::function<void()> onChime;

    void run(ProcessTapEngine& e, bool forceFreshProbe) {
        e.runPulseVerification(
            forceFreshProbe,
            [this](double deadline) {
                // The deadline is stored before the hook runs, and the hook runs inside the chime
                // call, so whatever it changes is in place when the engine carries on.
                chimeDeadlines.push_back(deadline);
                if (onChime) onChime();
            },
            [this](Status s, std::optional<std::int32_t> c, bool live, bool silent) {
                results.push_back({s, c, live, silent});
            });
    }
};

/// The names the machine's probe objects carry.
bool probeObjectsLeft(const EngineWorld& w) {
    // Aggregates are recognized by their UID and taps by the name in their description. An object
    // whose property can't be read counts as no probe.
    for (AudioObjectID agg : w.hw->ourAggregates())
        if (audioObjectString(agg, selector::deviceUID, scope::global).value_or("").find(".probe.") != std::string::npos)
            return true;
    for (AudioObjectID tap : w.hw->taps()) {
        PropertyValue v;
        if (w.hw->getPropertyData(tap, {selector::tapDescription}, v) == 0 &&
            std::get<TapDescription>(v).name == "TavrixPermissionProbe")
            return true;
    }
    return false;
}

// Live mode on a main pipeline the test stands in for: its counters move by hand.
TEST(PulseVerification, TheLiveMainTapDecidesByItsCountersAtTheDeadline) {
    // The three counts are what the chime adds to the counters, not their totals. answeredBy is in
    // seconds after the run begins.
    struct Case {
        const char* name;
        std::uint64_t nonZero, exactZero, routeNonZero;
        Result expected;
        double answeredBy;
        const char* logLine;
    };
    // Worked through with the starting counts set below: in the first case the main count goes
    // from 10 to 13, which passes. In the second it stays at 10 while the route goes from 6 to 8,
    // which passes too, though the log line quotes the main count. 40 new exact-zero callbacks
    // fail at the deadline, and no new callbacks at all leave the question open.
    const Case cases[] = {
        {"main hears the chime", 3, 0, 0, passed, 0.05, "PASSED (live main tap nonZero=13 > 10)"},
        {"only a route hears it", 0, 5, 2, passed, 0.05, "PASSED (live main tap nonZero=10 > 10)"},
        {"bit-exact silence", 0, 40, 0, failedSilent, 1.2, "FAILED (received only bit-exact 0.0 callbacks"},
        {"no callbacks", 0, 0, 0, inconclusive, 1.2, "inconclusive (0 tap callbacks elapsed)"},
    };
    for (const Case& c : cases) {
        EngineWorld w;
        auto& e = *w.engine;
        // A set aggregate ID is what selects the live path; no such object exists on the machine,
        // so the leak check further down still expects zero.
        heldState(e).mainPipeline.aggID = 77;
        tavrix::test::writableSharedWords(*e.state().dsp).atomicNonZeroInputCallbacks.store(10);
        tavrix::test::writableSharedWords(*e.state().dsp).atomicExactZeroInputCallbacks.store(4);
        auto route = w.addRoute("Headphones", {"com.example.voice"});
        tavrix::test::writableSharedWords(*route->dsp).atomicNonZeroInputCallbacks.store(6);
        // An idle route whose count stays 0, so it can't be the reason for a pass.
        tavrix::test::writableSharedWords(*w.addRoute("Idle", {"com.example.idle"}, noObject)->dsp)
            .atomicNonZeroInputCallbacks.store(0);

        Verification v;
        // The counters move inside the chime, so the engine must have read its starting counts
        // before it; read afterwards, 13 would be compared with 13 and the pass would be missed.
        v.onChime = [&] {
            tavrix::test::writableSharedWords(*e.state().dsp).atomicNonZeroInputCallbacks += c.nonZero;
            tavrix::test::writableSharedWords(*e.state().dsp).atomicExactZeroInputCallbacks += c.exactZero;
            tavrix::test::writableSharedWords(*route->dsp).atomicNonZeroInputCallbacks += c.routeNonZero;
        };
        const double t0 = dispatch::uptime();
        v.run(e, false);
        ASSERT_EQ(v.chimeDeadlines.size(), 1u) << c.name;
        // The chime is told when listening ends: 1.15 s after the run began. The tight tolerance
        // is possible because the clock moves only when the test advances it.
        EXPECT_NEAR(v.chimeDeadlines[0] - t0, 1.15, 1e-9) << c.name;
        w.manual->advance(c.answeredBy - 0.1);
        // A failing case is looked at after 1.1 s, just before the deadline of 1.15 s, and again
        // after 1.2 s, just past it. A pass doesn't wait for the deadline.
        if (c.answeredBy > 1) {
            EXPECT_TRUE(v.results.empty()) << c.name << ": not before the deadline";
        }
        w.manual->advance(0.1);
        EXPECT_EQ(v.results, std::vector<Result>{c.expected}) << c.name;
        EXPECT_EQ(w.logCount(c.logLine), 1) << c.name;
        EXPECT_FALSE(e.state().pulseVerificationTimer) << c.name;
        w.manual->advance(1.0);
        EXPECT_EQ(v.results.size(), 1u) << c.name << ": one answer only";
        EXPECT_EQ(w.leaks().taps + w.leaks().aggregates, 0u) << c.name << ": the live path makes no objects";
        // Only a pass may mark the detector as verified; a failed or inconclusive run leaves it in
        // another state.
        EXPECT_EQ(e.state().silentTapDetector.state == State::verifiedAudio, c.expected == passed) << c.name;
        // Clears the aggregate ID that was set by hand, before the world is destroyed.
        EngineTestAccess::teardownAllPipelines(e);
    }
}

TEST(PulseVerification, APassClearsTheSuspicionAndReportsItWithdrawn) {
    MainPipelineWorld w;
    auto& e = *w.engine;
    heldState(e).mainPipeline.aggID = 77;
    ASSERT_FALSE(e.state().hadTCCErrorOrSuspectedBeforeDisable);
    // Sets up an engine that has already reported a suspicion and whose heuristic was dismissed
    // for the session; the pass has to undo both.
    EngineTestAccess::setSilentTapReported(e, true);
    EngineTestAccess::silentTapDetector(e).isHeuristicDismissedForSession = true;
    // Larger than the count this run reaches, so a plain assignment of the new count would lower
    // it and be noticed.
    EngineTestAccess::silentTapDetector(e).lastObservedNonZeroCallbacks = 50;
    Verification v;
    v.onChime = [&] { tavrix::test::writableSharedWords(*e.state().dsp).atomicNonZeroInputCallbacks += 3; };
    v.run(e, false);
    w.manual->advance(0.05);
    ASSERT_EQ(v.results, std::vector<Result>{passed});
    const auto& d = e.state().silentTapDetector;
    EXPECT_EQ(d.state, State::verifiedAudio);
    EXPECT_TRUE(d.hasVerifiedLiveAudioSinceLaunch && d.sessionVerifiedNonZeroSignal);
    EXPECT_FALSE(d.isHeuristicDismissedForSession);
    EXPECT_EQ(d.lastObservedNonZeroCallbacks, 50u) << "the larger count stays";
    // One report with false: the suspicion is withdrawn once and not raised again on the way.
    EXPECT_EQ(w.silentTapReports, std::vector<bool>{false});
    EXPECT_FALSE(e.state().lastReportedSilentTapSuspected);
    EngineTestAccess::teardownMainPipeline(e);
}

TEST(PulseVerification, AFreshProbeHearsAPlayerStartedByTheChimeAndLeavesNothing) {
    MainPipelineWorld w;
    auto& e = *w.engine;
    // Both players are stopped first, so the only sound the probe can hear is the one the chime
    // starts.
    for (std::int32_t pid : {musicPID, voicePID}) w.hw->setPlaying(pid, false);
    Verification v;
    v.onChime = [&] { w.hw->setPlaying(musicPID, true); };
    v.run(e, true);
    // On this path the chime must come after the probe is built; an earlier sound could be over
    // before anything listens.
    EXPECT_TRUE(v.chimeDeadlines.empty()) << "the chime waits for the probe";
    w.manual->runUntilIdle();
    ASSERT_EQ(v.chimeDeadlines.size(), 1u);
    ASSERT_TRUE(e.state().activePulseMonitor);

    const auto aggregates = w.hw->ourAggregates();
    ASSERT_EQ(aggregates.size(), 1u);
    EXPECT_EQ(audioObjectString(aggregates[0], selector::name, scope::global), "TavrixPermissionProbe Monitor");
    // rfind with position 0 tests for a prefix: it gives 0 only if the UID begins with this text.
    EXPECT_EQ(audioObjectString(aggregates[0], selector::deviceUID, scope::global).value_or("").rfind("com.tavrix.agg.probe.", 0),
              0u);
    w.run(0.2);
    ASSERT_EQ(v.results, std::vector<Result>{passed});
    EXPECT_EQ(w.logCount("PASSED on fresh Process Tap (probeNonZero="), 1);
    EXPECT_FALSE(e.state().activePulseMonitor);
    // The answer comes before the probe is removed, so the queued teardown has to run before the
    // machine is checked.
    w.manual->runUntilIdle();
    EXPECT_FALSE(probeObjectsLeft(w));
    EXPECT_TRUE(w.leaks().none());
}

TEST(PulseVerification, AFreshProbeUnderASilentDenialFailsWithTheZeroCountAndRebuildsNothing) {
    MainPipelineWorld w;
    auto& e = *w.engine;
    // Under a silent denial the tap still delivers callbacks, but they hold only zeros, which is
    // why the result is failedSilent and not inconclusive.
    w.hw->setRecordingPermission(RecordingPermission::silentlyDenied);
    // The engine has to be wanted on; otherwise it would not rebuild in any case and the phase
    // check below would prove nothing.
    EngineTestAccess::setDesiredOn(e, true);
    Verification v;
    v.run(e, true);
    w.manual->runUntilIdle();
    ASSERT_TRUE(e.state().activePulseMonitor);
    // Still no answer after 1.0 s, then one by 1.2 s: zeros alone don't end the run early, since
    // sound could still arrive before the deadline.
    w.run(1.0);
    EXPECT_TRUE(v.results.empty());
    w.run(0.2);
    ASSERT_EQ(v.results, std::vector<Result>{failedSilent});
    EXPECT_EQ(w.logCount("FAILED \u2014 fresh Process Tap received "), 1);
    w.manual->runUntilIdle();
    EXPECT_FALSE(probeObjectsLeft(w));
    EXPECT_NE(e.mainPhase(), MainPhase::starting) << "no rebuild after a failure";
    EXPECT_TRUE(w.leaks().noPipeline());
    EngineTestAccess::setDesiredOn(e, false);
}

TEST(PulseVerification, AFreshPassWithoutAMainPipelineRebuildsAfterTheTeardown) {
    MainPipelineWorld w;
    auto& e = *w.engine;
    w.switchOn();
    // Leaves the engine switched on without a main pipeline, the one state here in which a pass
    // has something to rebuild.
    EngineTestAccess::teardownAllPipelines(e);
    w.manual->runUntilIdle();
    ASSERT_EQ(e.state().mainPipeline.aggID, noObject);
    Verification v;
    // The fresh probe isn't forced; the missing main aggregate alone leads to it.
    v.run(e, false);
    w.manual->runUntilIdle();
    ASSERT_TRUE(e.state().activePulseMonitor) << "no main pipeline: the temporary path";
    // Two hardware cycles raise the probe's non-zero count, and the short advance then lets the
    // engine look at it.
    w.hw->step(2);
    w.manual->advance(0.05);
    ASSERT_EQ(v.results, std::vector<Result>{passed});
    EXPECT_NE(e.mainPhase(), MainPhase::starting) << "the rebuild waits for the teardown";
    w.manual->runUntilIdle();
    // Either state shows the rebuild began: it may still be starting or may already have its
    // aggregate.
    EXPECT_TRUE(e.mainPhase() == MainPhase::starting || e.state().mainPipeline.aggID != noObject);
    EXPECT_FALSE(probeObjectsLeft(w));
}

TEST(PulseVerification, ARefusedSubDeviceFormFallsBackToTapsOnlyAndReadsFromTheFirstBuffer) {
    EngineWorld w;
    InjectedFailure f;
    // The failure hits the first attempt, the aggregate with a sub-device; the second attempt,
    // made of taps alone, goes through.
    f.call = HardwareCall::createAggregateDevice;
    f.status = status::unspecified;
    w.hw->injectFailure(f);
    PulseVerificationCancellation cancellation;
    // The build is given the generation it belongs to; as long as nobody advances again, g stays
    // current and the build goes on.
    const std::uint64_t g = cancellation.advance();
    auto built = buildTemporaryPulseMonitor(cancellation, g, true, &w.selfCache);
    auto* monitor = std::get_if<std::shared_ptr<ActiveTemporaryPulseMonitor>>(&built);
    ASSERT_TRUE(monitor);
    // With no sub-device there are no input streams ahead of the tap, so its buffer is number 0.
    EXPECT_EQ((*monitor)->state->inputBufferOffset, 0);
    PropertyValue v;
    ASSERT_EQ(w.hw->getPropertyData((*monitor)->aggID, {selector::aggregateComposition}, v), 0);
    const auto& composition = std::get<Dictionary>(v);
    // The key may be absent or present with an empty list; both mean that there is no sub-device.
    EXPECT_FALSE(composition.contains("subdevices") && !composition["subdevices"].empty());
    EXPECT_EQ(composition.value("stacked", true), false);
    teardownTemporaryPulseMonitor(*monitor, dispatch::Queue("t"), true, nullptr);
    EXPECT_TRUE(w.leaks().none());
}

TEST(PulseVerification, TheProbeCountsItsAggregatesCyclesAndHearsThePlayers) {
    EngineWorld w;
    PulseVerificationCancellation cancellation;
    // Generation 0 counts as current because nothing has advanced this cancellation yet.
    auto built = buildTemporaryPulseMonitor(cancellation, 0, true, &w.selfCache);
    auto* monitor = std::get_if<std::shared_ptr<ActiveTemporaryPulseMonitor>>(&built);
    ASSERT_TRUE(monitor);
    const int streams = int(streamConfigurationChannelCounts((*monitor)->aggID, scope::input).size());
    // The sub-device's own input streams come first, so with three streams the tap would be at
    // index 2. Reading from 0 would take a microphone or line input for the tap.
    EXPECT_EQ((*monitor)->state->inputBufferOffset, streams - 1) << "the one tap buffer comes last";
    (*monitor)->state->totalCallbacks.store(0);
    w.hw->step(3);
    // The count was reset just before the three steps, so cycles that ran while the device started
    // don't disturb it.
    EXPECT_EQ((*monitor)->state->totalCallbacks.load(), 3u);
    EXPECT_GT((*monitor)->state->nonZeroCallbacks.load(), 0u) << "the players are heard";
    teardownTemporaryPulseMonitor(*monitor, dispatch::Queue("t"), true, nullptr);
    EXPECT_TRUE(w.leaks().none());
}

TEST(PulseVerification, ACancelledBuildLeavesNothingAndAnswersNothing) {
    EngineWorld w;
    PulseVerificationCancellation cancellation;
    const std::uint64_t g = cancellation.advance();
    // The second advance makes g outdated before the build starts. The build then returns
    // monostate, which is neither a monitor nor a failure, so the caller has nothing to report.
    cancellation.advance();
    auto built = buildTemporaryPulseMonitor(cancellation, g, true, &w.selfCache);
    EXPECT_TRUE(std::holds_alternative<std::monostate>(built));
    EXPECT_TRUE(w.leaks().none());
}

TEST(PulseMonitorIOProc, ItSilencesTheOutputAndCountsOnlyCyclesWithSignalInTheTapBuffers) {
    struct Case {
        const char* name;
        bool isFloat32;
        std::uint32_t bits;
        std::vector<std::uint8_t> tapBytes;
        bool heard;
    };
    // Copies the samples as raw bytes, four for each float, so that one field can hold the tap
    // data of every format.
    auto floats = [](std::initializer_list<float> v) {
        std::vector<std::uint8_t> b(v.size() * 4);
        std::memcpy(b.data(), std::data(v), b.size());
        return b;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // A float counts as signal only if it is finite and large enough: 0.25 does, while 1e-7, NaN
    // and infinity don't. For the integer formats one non-zero sample is enough.
    const Case cases[] = {
        {"float signal", true, 32, floats({0, 0.25f}), true},
        {"float below 1e-6", true, 32, floats({1e-7f, -1e-7f}), false},
        {"float NaN and infinity", true, 32, floats({nan, std::numeric_limits<float>::infinity()}), false},
        {"int16", false, 16, {0, 0, 1, 0}, true},
        {"int32 zero", false, 32, {0, 0, 0, 0, 0, 0, 0, 0}, false},
        {"int32", false, 32, {0, 0, 0, 1}, true},
        {"int24 bytes", false, 24, {0, 0, 0, 0, 0, 2}, true},
    };
    for (const Case& c : cases) {
        PulseVerificationMonitorState s;
        s.isFloat32 = c.isFloat32;
        s.bitsPerChannel = c.bits;
        // Skips buffer 0, which holds 0.5 throughout. If the callback read it as well, the silent
        // cases would be counted as heard.
        s.inputBufferOffset = 1;
        std::vector<std::uint8_t> tap = c.tapBytes;
        // The output starts at 0.9, so a callback that forgot to clear it would be caught.
        std::vector<float> subDevice(4, 0.5f), out(4, 0.9f);
        AudioBuffer in[2] = {{2, std::uint32_t(subDevice.size() * 4), subDevice.data()},
                             {2, std::uint32_t(tap.size()), tap.data()}};
        AudioBuffer o[1] = {{2, std::uint32_t(out.size() * 4), out.data()}};
        AudioBufferList inList{2, in}, outList{1, o};
        {
            // The callback runs on the audio thread, where an allocation could block and cause a
            // dropout. The scope keeps the allocations of the later checks out of the count.
            AllocationGuard guard;
            EXPECT_EQ(pulseMonitorIOProc(1, nullptr, &inList, nullptr, &outList, nullptr, &s), 0);
            pulseMonitorIOProc(1, nullptr, nullptr, nullptr, nullptr, nullptr, &s);
            pulseMonitorIOProc(1, nullptr, &inList, nullptr, &outList, nullptr, nullptr);
            EXPECT_EQ(guard.allocations(), 0u);
        }
        // Of the three calls, the first two count: the one with null lists is still a cycle, while
        // the one without a state has nowhere to count. Only the first can be heard.
        EXPECT_EQ(s.totalCallbacks.load(), 2u) << c.name;
        EXPECT_EQ(s.nonZeroCallbacks.load(), c.heard ? 1u : 0u) << c.name;
        EXPECT_EQ(out, std::vector<float>(4, 0.0f)) << c.name;
    }
}

TEST(PulseVerification, ASecondRunSilencesTheFirstAndTearsItsProbeDown) {
    MainPipelineWorld w;
    auto& e = *w.engine;
    Verification first, second;
    first.run(e, true);
    w.manual->runUntilIdle();
    ASSERT_TRUE(e.state().activePulseMonitor);
    // Starting again replaces the run in progress: the first caller gets no answer, and its probe
    // must be gone although it never reached a result.
    second.run(e, true);
    w.manual->runUntilIdle();
    w.run(0.2);
    EXPECT_TRUE(first.results.empty());
    EXPECT_EQ(second.results, std::vector<Result>{passed});
    w.manual->runUntilIdle();
    EXPECT_FALSE(probeObjectsLeft(w));
}

TEST(PulseVerification, SwitchingOffOrARestartMidRunAnswersFailedOnceButShutdownAnswersNothing) {
    for (const bool live : {false, true}) {
        MainPipelineWorld w;
        auto& e = *w.engine;
        // Covers both paths: the live one has a timer to stop, the other a probe to remove.
        if (live) heldState(e).mainPipeline.aggID = 77;
        Verification v;
        v.run(e, false);
        w.manual->runUntilIdle();
        e.setEnabled(false, {});
        // setEnabled only queues the answer, so the caller isn't called back from inside its own
        // call.
        EXPECT_TRUE(v.results.empty()) << "answered on the main queue";
        w.manual->runUntilIdle();
        EXPECT_EQ(v.results, std::vector<Result>{inconclusive}) << live;
        // Goes beyond the 1.15 s deadline, so a timer left running would add a second answer.
        w.run(1.5);
        EXPECT_EQ(v.results.size(), 1u);
        EXPECT_FALSE(probeObjectsLeft(w));
    }

    MainPipelineWorld w;
    auto& e = *w.engine;
    Verification v;
    v.run(e, true);
    w.manual->runUntilIdle();
    ASSERT_TRUE(e.state().activePulseMonitor);
    // Unlike switching off, shutdown drops the answer, but it still has to remove the probe from
    // the machine.
    e.shutdown();
    w.manual->runUntilIdle();
    EXPECT_TRUE(v.results.empty());
    EXPECT_FALSE(probeObjectsLeft(w));
}

TEST(PulseVerification, AHungProbeTeardownAtShutdownIsAwaitedAtMostHalfASecond) {
    MainPipelineWorld w(engineMachine(), false);
    auto& e = *w.engine;
    // Built by hand with just enough for a teardown to begin; the held stop call then keeps that
    // teardown from finishing.
    auto monitor = std::make_shared<ActiveTemporaryPulseMonitor>();
    monitor->state = std::make_shared<PulseVerificationMonitorState>();
    monitor->aggID = 12345;
    heldState(e).activePulseMonitor = monitor;
    w.hw->holdCalls(HardwareCall::stopDevice);
    // Real time is measured here, because shutdown blocks its thread while it waits and a manual
    // clock would not show that.
    const auto t0 = std::chrono::steady_clock::now();
    e.shutdown();
    const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    // The lower bound leaves a little room under the 0.5 s limit, and the upper one leaves room
    // for a slow machine while still catching further timeouts added on top.
    EXPECT_GE(waited, 0.45);
    EXPECT_LT(waited, 1.5) << "the other waits have nothing to wait for";
    EXPECT_EQ(w.logCount("Warn: temporary pulse verification teardown timed out during shutdown (0.5s)"), 1);
    w.hw->releaseHeldCalls();
    // Waits for the released teardown to finish on its queue; it still uses the machine and the
    // engine, which are destroyed next.
    EngineTestAccess::permissionProbeQueue(e).sync([] {});
}

} // namespace
} // namespace tavrix::test
