/*
 * Checks the probe that tells whether system audio may be captured. Normally it creates a process
 * tap and turns the outcome into a status and an optional code, delivered once the main queue has
 * run. When the main pipeline has already heard non-zero audio it answers granted synchronously
 * instead. The silent tap detector's state can overrule both a live signal and a successful tap,
 * and it decides whether a requested reset clears anything.
 */
#include "EngineWorld.hpp"
#include "TestSupport/EngineTestAccess.hpp"
#include "TestSupport/DSPProcessorTestAccess.hpp"

#include <gtest/gtest.h>

namespace tavrix::test {
namespace {

using Status = AudioPermissionProbeStatus;
using State = SilentTapDetector::State;

struct Answer {
    // Counted because a probe has to answer exactly once; a lost or repeated answer would not show
    // in the status.
    int calls = 0;
    Status status = Status::idle;
    // The status of a failed tap creation. It stays empty when the tap could be made, even if the
    // answer is needsAttention.
    std::optional<std::int32_t> code;
};

// The callback holds a reference, so the Answer has to outlive the queue run that delivers the
// result.
ProcessTapEngine::ProbeCompletion recordInto(Answer& a) {
    return [&a](Status s, std::optional<std::int32_t> c) {
        ++a.calls;
        a.status = s;
        a.code = c;
    };
}

void enable(ProcessTapEngine& e) { e.setEnabled(true, {}); }

TEST(PermissionProbe, ACreatableTapIsGrantedAndNoTapRemains) {
    EngineWorld w;
    Answer a;
    w.engine->probeSystemAudioPermission(false, recordInto(a));
    EXPECT_EQ(a.calls, 0) << "a real probe answers later, on the main thread";
    w.manual->runUntilIdle();
    EXPECT_EQ(a.calls, 1);
    EXPECT_EQ(a.status, Status::granted);
    EXPECT_FALSE(a.code);
    EXPECT_EQ(w.leaks().taps, 0u);
}

TEST(PermissionProbe, ATapCreationFailureIsClassifiedWithItsStatus) {
    struct Case {
        const char* name;
        std::optional<OSStatus> injected;
        bool denyPermission, engineOutputAlive, defaultOutputAlive;
        Status status;
        OSStatus code;
    };
    // The unspecified status is ambiguous by itself, so the outputs decide: with the engine's or
    // the default output alive the answer is needsAttention, with neither it is failed. Another
    // status such as badValue is failed even with both alive.
    const Case cases[] = {
        {"denied", std::nullopt, true, false, true, Status::needsAttention, -66748},
        {"unspecified, engine output alive", status::unspecified, false, true, false, Status::needsAttention,
         OSStatus(0x77686174)},
        {"unspecified, only the default output alive", status::unspecified, false, false, true,
         Status::needsAttention, OSStatus(0x77686174)},
        {"unspecified, nothing alive", status::unspecified, false, false, false, Status::failed, OSStatus(0x77686174)},
        {"another status", status::badValue, false, true, true, Status::failed, status::badValue},
    };
    for (const Case& c : cases) {
        EngineWorld w;
        // The denied case injects no failure; the missing permission alone makes the creation
        // fail.
        if (c.denyPermission) w.hw->setRecordingPermission(RecordingPermission::denied);
        if (c.injected) {
            InjectedFailure f;
            f.call = HardwareCall::createProcessTap;
            f.status = *c.injected;
            w.hw->injectFailure(f);
        }
        // The engine plays to the headphones; the speakers are the default output.
        heldState(*w.engine).mainPipeline.targetDeviceID = w.hw->deviceID("Headphones");
        // The two outputs are different devices, so each can be killed without the other.
        if (!c.engineOutputAlive) w.hw->killDevice("Headphones");
        if (!c.defaultOutputAlive) w.hw->killDevice("Speakers");
        Answer a;
        w.engine->probeSystemAudioPermission(false, recordInto(a));
        w.manual->runUntilIdle();
        EXPECT_EQ(a.calls, 1) << c.name;
        EXPECT_EQ(a.status, c.status) << c.name;
        EXPECT_EQ(a.code, std::optional<std::int32_t>(c.code)) << c.name;
        EXPECT_EQ(w.leaks().taps, 0u) << c.name;
    }
}

TEST(PermissionProbe, LiveNonZeroAudioAnswersGrantedAtOnceUnlessASilentTapIsSuspected) {
    EngineWorld w;
    auto& e = *w.engine;
    // A denial shows whether a probe ran: it would answer needsAttention.
    w.hw->setRecordingPermission(RecordingPermission::denied);
    // Set by hand together with the callback count and the verified flag below, so the engine
    // looks like one whose main pipeline has heard sound, though no aggregate was built.
    heldState(e).mainPipeline.aggID = 77;
    tavrix::test::writableSharedWords(*e.state().dsp).atomicNonZeroInputCallbacks.store(12);
    EngineTestAccess::silentTapDetector(e).sessionVerifiedNonZeroSignal = true;
    Answer a;
    e.probeSystemAudioPermission(false, recordInto(a));
    EXPECT_EQ(a.calls, 1) << "answered synchronously";
    EXPECT_EQ(a.status, Status::granted);
    // Running the queue shows that no later probe answers a second time.
    w.manual->runUntilIdle();
    EXPECT_EQ(a.calls, 1);

    Answer standby;
    // The phase is the one thing changed since the synchronous answer, so it alone sends this call
    // to a real probe, which then meets the denial.
    EngineTestAccess::setMainPhase(e, MainPhase::autoStartStandby);
    e.probeSystemAudioPermission(false, recordInto(standby));
    w.manual->runUntilIdle();
    EXPECT_EQ(standby.status, Status::needsAttention) << "a parked main pipeline proves nothing";
    EngineTestAccess::setMainPhase(e, MainPhase::settled);

    // Under suspicion taps are still made, but they hear only silence: a made tap is no proof.
    w.hw->setRecordingPermission(RecordingPermission::granted);
    // Permission is granted again by now, so needsAttention can only come from the suspicion, and
    // no code comes with it because the tap was created.
    EngineTestAccess::silentTapDetector(e).state = State::permissionSuspectedSilentTap;
    Answer suspected;
    e.probeSystemAudioPermission(false, recordInto(suspected));
    EXPECT_EQ(suspected.calls, 0) << "a real probe runs";
    w.manual->runUntilIdle();
    EXPECT_EQ(suspected.calls, 1);
    EXPECT_EQ(suspected.status, Status::needsAttention);
    EXPECT_FALSE(suspected.code);
    EXPECT_EQ(w.leaks().taps, 0u);
    EngineTestAccess::teardownMainPipeline(e);
}

TEST(PermissionProbe, AResetClearsOnlyAStandingSuspicionAndThenRebuilds) {
    EngineWorld w;
    auto& e = *w.engine;
    enable(e);
    w.manual->runUntilIdle();
    // Leaves the engine enabled but with nothing built, so a rebuild caused by a probe is easy to
    // see.
    EngineTestAccess::teardownAllPipelines(e);
    w.manual->runUntilIdle();
    const int startsBefore = w.logCount("Main");
    ASSERT_EQ(w.leaks().aggregates, 0u);

    // A reference to the live detector, so the checks after each probe read its current values.
    auto& d = EngineTestAccess::silentTapDetector(e);
    d.sessionVerifiedNonZeroSignal = true;
    d.lastObservedNonZeroCallbacks = 9;
    d.isHeuristicDismissedForSession = true;
    Answer a;
    e.probeSystemAudioPermission(true, recordInto(a));
    EXPECT_TRUE(d.sessionVerifiedNonZeroSignal) << "no suspicion: nothing reset";
    EXPECT_EQ(d.lastObservedNonZeroCallbacks, 9u);
    EXPECT_NE(e.mainPhase(), MainPhase::starting) << "and no rebuild";
    w.manual->runUntilIdle();
    EXPECT_EQ(w.leaks().aggregates, 0u);
    EXPECT_EQ(w.logCount("Main"), startsBefore);

    d.state = State::permissionSuspectedSilentTap;
    // These fields get values other than their cleared ones, so a reset can be told from a field
    // that was never set. The two flags and the callback count from above still stand.
    d.consecutiveZeroCheckIntervals = 4;
    d.midSessionBaselineRouteNonZero = 3;
    d.continuousActiveStartUptime = 1.0;
    Answer b;
    e.probeSystemAudioPermission(true, recordInto(b));
    // Everything up to the phase check is read before the queue runs, so the reset and the
    // planning of the rebuild have to happen inside the call.
    EXPECT_EQ(d.state, State::permissionSuspectedSilentTap) << "the state stays";
    EXPECT_FALSE(d.sessionVerifiedNonZeroSignal);
    EXPECT_FALSE(d.isHeuristicDismissedForSession);
    EXPECT_EQ(d.lastObservedNonZeroCallbacks, 0u);
    EXPECT_EQ(d.consecutiveZeroCheckIntervals, 0u);
    EXPECT_EQ(d.midSessionBaselineRouteNonZero, 0u);
    EXPECT_FALSE(d.continuousActiveStartUptime);
    EXPECT_EQ(e.mainPhase(), MainPhase::starting) << "rebuilt";
    w.manual->runUntilIdle();
    EXPECT_EQ(b.calls, 1);
    e.shutdown();
}

} // namespace
} // namespace tavrix::test
