/*
 * Drives the controller's permission record from three sides: engine callbacks invoked by hand, UI
 * commands, and answers to recorded probe and verification requests. The fixture replaces the
 * controller's two permission checks before start, so a test decides when and in which order
 * requests are answered and can look at the state in between. Assertions compare the record with
 * the state and snapshot fields that mirror it, and count state changes, notices and chimes. Where
 * a situation is awkward to reach, a test writes it into held state first and then raises the
 * callback.
 */
#include "ControllerWorld.hpp"
#include "TestSupport/DSPProcessorTestAccess.hpp"

#include "Platform/Dispatch/Clock.hpp"
#include "TestSupport/EngineTestAccess.hpp"
#include "TestSupport/PowerAndSilentTapStates.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace tavrix::test {
namespace {

using ProbeStatus = AudioPermissionProbeStatus;
using Checks = EQCoreController::PermissionChecks;

/// The engine's probe and verification as the controller calls them: each request is kept
/// until the test answers it the way the engine would.
struct RecordedChecks {
    // One probe request. The controller's doubt flag is kept next to the completion so a test can
    // check what was asked; the completion may be called at any later time, even after a newer
    // request has been made.
    struct Probe {
        bool doubt;
        Checks::ProbeCompletion answer;
    };
    // One verification request with its two callbacks. Calling ready lets the controller play the
    // chime, and calling answer ends the check. In these tests a heard chime is answered with
    // true, false after the code, and a silent one with false, true.
    struct Verification {
        bool doubt;
        Checks::PlayChime ready;
        Checks::VerificationCompletion answer;
    };
    // Requests are appended in order of arrival and stay after being answered, so index 0 is the
    // first request of a test throughout.
    std::vector<Probe> probes;
    std::vector<Verification> verifications;
};

struct PermissionWorld : ControllerWorld {
    // The argument sets both the saved mixer configuration and the flag given to start, so the two
    // agree on whether onboarding is still due.
    explicit PermissionWorld(bool needsOnboarding = false) {
        relaunchWithMixer([&](MixerConfig& m) { m.onboardingCompleted = !needsOnboarding; });
        auto& c = *controller;
        // Both recorders go in before start, so a check requested during start would be recorded
        // too. They capture this, so the world has to stay at its address while the controller can
        // still call them.
        heldState(c).permissionChecks.probeSystemAudioPermission = [this](bool doubt,
                                                                          Checks::ProbeCompletion answer) {
            checks.probes.push_back({doubt, std::move(answer)});
        };
        heldState(c).permissionChecks.runPulseVerification = [this](bool doubt, Checks::PlayChime ready,
                                                                    Checks::VerificationCompletion answer) {
            checks.verifications.push_back({doubt, std::move(ready), std::move(answer)});
        };
        c.setOnTCCPermissionRevocationDetected([this] { ++revocations; });
        c.setOnPlayVerificationChime([this](std::uint64_t id) { chimes.push_back(id); });
        c.setOnOnboardingCompleted([this](bool openMixer) { onboardingCompletions.push_back(openMixer); });
        c.start(false, needsOnboarding);
        manual->runUntilIdle();
        // Settle the work that start caused, then zero the counters, so that a test counts only
        // the changes, notices and chimes it brings about itself.
        c.state().persistence->waitForQueuedWrites();
        resetCounts();
    }

    // Clears the counters of the base world and of this one. The recorded probes and verifications
    // are left alone, so an index into them is still good after a reset.
    void resetCounts() {
        ControllerWorld::resetCounts();
        revocations = 0;
        chimes.clear();
        onboardingCompletions.clear();
    }

    /// The snapshot's view of the permission, to show that the mirror follows the record.
    void expectMirrored() const {
        // Five fields are compared through the snapshot; the dismissed banner and the spent notice
        // are compared through the controller's state instead.
        const auto s = controller->makeSnapshot();
        const auto& m = controller->state().tccStateMachine;
        EXPECT_EQ(s.isHardTCCPermissionDenied, m.isHardTCCDenied);
        EXPECT_EQ(s.isSilentTapPermissionSuspected, m.isSilentTapSuspected);
        EXPECT_EQ(s.audioPermissionProbeStatus, m.probeStatus);
        EXPECT_EQ(s.audioPermissionLastErrorCode, m.lastErrorCode);
        EXPECT_EQ(s.lastVerificationChimeFailedSilent, m.lastVerificationChimeFailedSilent);
        EXPECT_EQ(controller->state().isSilentTapWarningDismissed, m.isHeuristicBannerDismissed);
        EXPECT_EQ(controller->state().hasNotifiedTCCRecoveryThisSession,
                  m.hasNotifiedHardRecoveryModalThisSession);
    }

    RecordedChecks checks;
    int revocations = 0;
    std::vector<std::uint64_t> chimes;
    std::vector<bool> onboardingCompletions;
};

// The message text is the only input. The first case names the tap failure and yields its code,
// -66748; the second and third count as denials without a code, the third in capitals; the last
// carries -50 but must leave the record untouched. Every case gets a fresh world, because a denial
// would stay on record for the next one.
TEST(CoreControllerPermission, OnlyEngineErrorsThatNamePermissionRecordAHardDenial) {
    struct Case {
        std::string message;
        bool denied;
        std::optional<std::int32_t> code;
    };
    const Case cases[] = {
        {"Process tap creation failed (OSStatus -66748)", true, -66748},
        {"Missing System Audio Recording access", true, std::nullopt},
        {"PERMISSION refused for the tap", true, std::nullopt},
        {"Aggregate device creation failed (-50)", false, std::nullopt},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.message);
        PermissionWorld w;
        // A copy, not a reference: it has to keep the record as it was before the callback.
        const TCCRecoveryStateMachine before = w.controller->state().tccStateMachine;
        w.engine->state().onStateChange(EngineState::Error{k.message});
        const auto& m = w.controller->state().tccStateMachine;
        if (k.denied) {
            EXPECT_TRUE(m.isHardTCCDenied);
            EXPECT_EQ(m.probeStatus, ProbeStatus::needsAttention);
            EXPECT_EQ(m.lastErrorCode, k.code);
        } else {
            EXPECT_EQ(m, before);
        }
        EXPECT_EQ(w.controller->state().engineState, EngineState(EngineState::Error{k.message}));
        EXPECT_EQ(w.stateChanges, 1) << "the new engine state is reported either way";
        w.expectMirrored();
    }
}

// The notice is a latch while the record is not: two errors give one notice but two state changes,
// and the second error replaces the code -66748 with none. A granted probe clears both the denial
// and the latch, so the next error raises the second notice.
TEST(CoreControllerPermission, TheRevocationNoticeFiresOnceUntilAGrantedProbeReArmsIt) {
    PermissionWorld w;
    auto& c = *w.controller;
    w.engine->state().onHardTCCPermissionError(-66748);
    w.engine->state().onHardTCCPermissionError(std::nullopt);
    EXPECT_EQ(w.revocations, 1);
    EXPECT_EQ(w.stateChanges, 2);
    EXPECT_EQ(c.state().tccStateMachine.lastErrorCode, std::nullopt) << "the latest denial's code is kept";

    w.command(UICommand::ProbeSystemAudioPermission{false});
    ASSERT_EQ(w.checks.probes.size(), 1u);
    // The probe is requested with doubt because the hard denial above is still on record.
    EXPECT_TRUE(w.checks.probes[0].doubt);
    w.checks.probes[0].answer(ProbeStatus::granted, std::nullopt);
    EXPECT_FALSE(c.state().isHardTCCPermissionDenied);
    EXPECT_FALSE(c.state().hasNotifiedTCCRecoveryThisSession);

    w.engine->state().onHardTCCPermissionError(-66748);
    EXPECT_EQ(w.revocations, 2);
    w.expectMirrored();
}

// Two denials in a row, so a notice wrongly raised by either would show. The denial itself is
// recorded, but the latch is not spent.
TEST(CoreControllerPermission, BeforeOnboardingADenialIsRecordedButNoNoticeIsRaised) {
    PermissionWorld w(true);
    w.engine->state().onHardTCCPermissionError(-66748);
    w.engine->state().onHardTCCPermissionError(-66748);
    EXPECT_EQ(w.revocations, 0);
    EXPECT_TRUE(w.controller->state().isHardTCCPermissionDenied);
    EXPECT_FALSE(w.controller->state().hasNotifiedTCCRecoveryThisSession)
        << "the notice stays armed for later";
}

// Goes through three Active reports: under a standing suspicion, which changes nothing; without
// doubt but before any live audio, which grants and clears the code; and after live audio, which
// also re-arms the notice.
TEST(CoreControllerPermission, AnActiveEngineGrantsOnlyAPermissionStateWithoutDoubt) {
    PermissionWorld w;
    auto& c = *w.controller;
    w.engine->state().onSilentTapStatusChanged(true);
    ASSERT_EQ(c.state().audioPermissionProbeStatus, ProbeStatus::needsAttention);
    w.engine->state().onStateChange(EngineState::Active{"Desk Speakers", 48000, 0});
    EXPECT_EQ(c.state().audioPermissionProbeStatus, ProbeStatus::needsAttention);

    w.engine->state().onSilentTapStatusChanged(false);
    // Withdrawing the suspicion already sets the status to granted, so it is put back to idle to
    // give the Active report something to change. The code and the spent notice are planted as
    // well, to show that the report clears the first and keeps the second.
    heldState(c).tccStateMachine.probeStatus = ProbeStatus::idle;
    heldState(c).tccStateMachine.lastErrorCode = 7;
    heldState(c).tccStateMachine.hasNotifiedHardRecoveryModalThisSession = true;
    w.engine->state().onStateChange(EngineState::Active{"Desk Speakers", 48000, 0});
    EXPECT_EQ(c.state().audioPermissionProbeStatus, ProbeStatus::granted);
    EXPECT_EQ(c.state().audioPermissionLastErrorCode, std::nullopt);
    EXPECT_TRUE(c.state().hasNotifiedTCCRecoveryThisSession)
        << "no live audio seen yet: the notice stays spent";

    // Set directly in the detector without raising its callback, so that re-arming the notice can
    // only come from the Active report on the next line.
    EngineTestAccess::silentTapDetector(*w.engine).hasVerifiedLiveAudioSinceLaunch = true;
    w.engine->state().onStateChange(EngineState::Active{"Desk Speakers", 48000, 0});
    EXPECT_FALSE(c.state().hasNotifiedTCCRecoveryThisSession);
    w.expectMirrored();
}

// The detector's own flag stays false here, so the evidence of live audio has to come from the
// pipeline: an aggregate device, the settled phase and a count of 3 non-zero input callbacks.
TEST(CoreControllerPermission, LiveAudioCountsAsSeenWhenTheRunningMainPipelineHasHeardSignal) {
    PermissionWorld w;
    auto& c = *w.controller;
    auto& e = *w.engine;
    heldState(c).tccStateMachine.hasNotifiedHardRecoveryModalThisSession = true;
    ASSERT_FALSE(e.state().silentTapDetector.hasVerifiedLiveAudioSinceLaunch);
    const auto savedAgg = e.state().mainPipeline.aggID;
    const auto savedPhase = e.mainPhase();
    heldState(e).mainPipeline.aggID = 4242;
    EngineTestAccess::setMainPhase(e, MainPhase::settled);
    tavrix::test::writableSharedWords(*e.state().dsp).atomicNonZeroInputCallbacks.store(3);
    e.state().onStateChange(EngineState::Active{"Desk Speakers", 48000, 0});
    EXPECT_FALSE(c.state().tccStateMachine.hasNotifiedHardRecoveryModalThisSession);

    // The first report re-armed the notice, so it is spent again. The device ID and the count of 3
    // stay as they were, which leaves the standby phase as the only difference from the passing
    // case.
    heldState(c).tccStateMachine.hasNotifiedHardRecoveryModalThisSession = true;
    EngineTestAccess::setMainPhase(e, MainPhase::autoStartStandby);
    e.state().onStateChange(EngineState::Active{"Desk Speakers", 48000, 0});
    EXPECT_TRUE(c.state().tccStateMachine.hasNotifiedHardRecoveryModalThisSession)
        << "a parked pipeline reports no count";
    // Put the engine's own values back before the world is torn down, so that the planted device
    // ID 4242 is gone by then.
    heldState(e).mainPipeline.aggID = savedAgg;
    EngineTestAccess::setMainPhase(e, savedPhase);
    tavrix::test::writableSharedWords(*e.state().dsp).atomicNonZeroInputCallbacks.store(0);
}

// Fills the record with a settings visit, a suspicion and a failed chime, then expects a default
// record whose only set field is the granted status. The second report finds nothing left to
// change and must not notify again.
TEST(CoreControllerPermission, VerifiedLiveAudioClearsEverythingOnceAndThenStaysQuiet) {
    PermissionWorld w;
    auto& c = *w.controller;
    w.command(UICommand::OpenSystemAudioRecordingSettings{});
    w.engine->state().onSilentTapStatusChanged(true);
    heldState(c).tccStateMachine.lastVerificationChimeFailedSilent = true;
    w.resetCounts();

    w.engine->state().onLiveAudioVerified();
    TCCRecoveryStateMachine expected;
    expected.probeStatus = ProbeStatus::granted;
    EXPECT_EQ(c.state().tccStateMachine, expected);
    EXPECT_EQ(w.stateChanges, 1);
    w.expectMirrored();

    w.engine->state().onLiveAudioVerified();
    EXPECT_EQ(w.stateChanges, 1);
}

// The end of a suspicion is not proof against a hard denial. Without one, the planted flags are
// cleared and the status becomes granted; with one, the flags, the spent notice and needsAttention
// all remain, which is why most expectations simply equal hardDenial.
TEST(CoreControllerPermission, AClearedSilentTapReArmsEverythingUnlessAHardDenialStands) {
    for (const bool hardDenial : {false, true}) {
        SCOPED_TRACE(hardDenial ? "hard denial" : "no hard denial");
        PermissionWorld w;
        auto& c = *w.controller;
        w.engine->state().onSilentTapStatusChanged(true);
        // This call also spends the notice, so that flag needs no planting, unlike the two set
        // below.
        if (hardDenial) w.engine->state().onHardTCCPermissionError(-66748);
        heldState(c).tccStateMachine.isHeuristicBannerDismissed = true;
        heldState(c).tccStateMachine.lastVerificationChimeFailedSilent = true;
        w.engine->state().onSilentTapStatusChanged(false);
        const auto& m = c.state().tccStateMachine;
        EXPECT_FALSE(m.isSilentTapSuspected);
        EXPECT_EQ(m.isHeuristicBannerDismissed, hardDenial);
        EXPECT_EQ(m.lastVerificationChimeFailedSilent, hardDenial);
        EXPECT_EQ(m.hasNotifiedHardRecoveryModalThisSession, hardDenial);
        EXPECT_EQ(m.probeStatus, hardDenial ? ProbeStatus::needsAttention : ProbeStatus::granted);
        w.expectMirrored();
    }
}

// Dismissal silences the status but not the record: the new suspicion is still stored. The status
// must not be needsAttention beforehand, or finding it unchanged would prove nothing.
TEST(CoreControllerPermission, ADismissedWarningIsNotRaisedAgainByTheNextSuspicion) {
    PermissionWorld w;
    auto& c = *w.controller;
    w.command(UICommand::DismissSilentTapWarning{});
    ASSERT_TRUE(c.state().tccStateMachine.isHeuristicBannerDismissed);
    const ProbeStatus before = c.state().tccStateMachine.probeStatus;
    ASSERT_NE(before, ProbeStatus::needsAttention);
    w.engine->state().onSilentTapStatusChanged(true);
    EXPECT_TRUE(c.state().isSilentTapPermissionSuspected);
    EXPECT_EQ(c.state().audioPermissionProbeStatus, before);
}

// The cases show how the detector's state is chosen on return. Without verified audio since
// launch, verifiedAudio falls back to monitoring; with it, monitoring moves up to verifiedAudio; a
// standing suspicion is kept even when audio was verified earlier.
TEST(CoreControllerPermission, AReturnWithinTenMinutesPreparesTheDetectorForAFreshVerification) {
    using State = SilentTapDetector::State;
    struct Case {
        State state;
        bool verifiedSinceLaunch;
        State expected;
    };
    for (const Case& k : {Case{State::verifiedAudio, false, State::monitoring},
                          Case{State::monitoring, true, State::verifiedAudio},
                          Case{State::permissionSuspectedSilentTap, true, State::permissionSuspectedSilentTap}}) {
        PermissionWorld w;
        auto& c = *w.controller;
        c.handleCommand(1, UICommand::OpenSystemAudioRecordingSettings{});
        EXPECT_EQ(w.workspace->openedURLs(), std::vector<std::string>{std::string(EQCoreController::audioCapturePaneURL)});
        EXPECT_EQ(c.state().tccStateMachine.openedPrivacySettingsAtUptime, dispatch::uptime());
        EXPECT_EQ(w.stateChanges, 0);

        SilentTapDetector& d = EngineTestAccess::silentTapDetector(*w.engine);
        // The fields get values that differ from a fresh detector, so a field that the return
        // fails to reset shows up in the comparison below.
        d.state = k.state;
        d.hasVerifiedLiveAudioSinceLaunch = k.verifiedSinceLaunch;
        d.isHeuristicDismissedForSession = true;
        d.sessionVerifiedNonZeroSignal = true;
        d.consecutiveZeroCheckIntervals = 4;
        d.lastObservedNonZeroCallbacks = 9;
        d.midSessionBaselineRouteNonZero = 2;
        d.continuousActiveStartUptime = 1.0;
        d.midSessionZeroStartUptime = 2.0;
        w.manual->advance(30);
        w.resetCounts(); // the engine's own reports while the user was away
        c.handleCommand(2, UICommand::NotifyReturnedFromPrivacySettings{});

        // Apart from the state, the launch flag and the wait for verification, the detector must
        // equal a fresh one: counters, start times and the session's dismissal are gone.
        SilentTapDetector expected;
        expected.state = k.expected;
        expected.hasVerifiedLiveAudioSinceLaunch = k.verifiedSinceLaunch;
        expected.awaitingPostPrivacySettingsVerification = true;
        EXPECT_EQ(d, expected);
        EXPECT_EQ(c.state().tccStateMachine.openedPrivacySettingsAtUptime, std::nullopt);
        EXPECT_EQ(w.stateChanges, 0);

        // The flag is lowered by hand so that a second return would be seen raising it. It stays
        // down because the first return has used up the visit.
        d.awaitingPostPrivacySettingsVerification = false;
        w.command(UICommand::NotifyReturnedFromPrivacySettings{});
        EXPECT_FALSE(d.awaitingPostPrivacySettingsVerification) << "a second return does nothing";
    }
}

TEST(CoreControllerPermission, ALateReturnOrAClockBehindTheVisitOnlyForgetsTheVisit) {
    // 700 s is past the ten-minute limit of 600 s. With -5 the visit is planted at uptime + 5, so
    // the elapsed time comes out as -5 s. Both must drop the visit and leave the detector as it
    // is, although audio was verified before.
    for (const double offset : {700.0, -5.0}) {
        SCOPED_TRACE(offset);
        PermissionWorld w;
        auto& c = *w.controller;
        givenLiveAudioVerified(w);
        w.command(UICommand::OpenSystemAudioRecordingSettings{});
        if (offset > 0) w.manual->advance(offset);
        else
            heldState(c).tccStateMachine.openedPrivacySettingsAtUptime = dispatch::uptime() - offset;
        // The engine's own idle ticks move the detector while the clock runs.
        const SilentTapDetector before = w.engine->state().silentTapDetector;
        w.command(UICommand::NotifyReturnedFromPrivacySettings{});
        EXPECT_EQ(c.state().tccStateMachine.openedPrivacySettingsAtUptime, std::nullopt);
        EXPECT_EQ(w.engine->state().silentTapDetector, before);
    }
}

// No settings visit is opened here, so the reread does not depend on one. The system reports
// enabled in both runs, but only a cached requiresApproval is refreshed; a cached disabled stays,
// and no change is reported.
TEST(CoreControllerPermission, AReturnRereadsALoginItemThatAwaitedApproval) {
    for (const bool awaitingApproval : {false, true}) {
        PermissionWorld w;
        auto& c = *w.controller;
        w.loginItems.setState(awaitingApproval ? servicemanagement::LoginItemState::requiresApproval
                                               : servicemanagement::LoginItemState::notRegistered);
        c.refreshLoginItemStatus(false);
        ASSERT_EQ(c.state().cachedLoginItemStatus,
                  awaitingApproval ? LoginItemStatus::requiresApproval : LoginItemStatus::disabled);
        w.resetCounts();
        w.loginItems.setState(servicemanagement::LoginItemState::enabled);
        w.command(UICommand::NotifyReturnedFromPrivacySettings{});
        EXPECT_EQ(c.state().cachedLoginItemStatus,
                  awaitingApproval ? LoginItemStatus::enabled : LoginItemStatus::disabled);
        EXPECT_EQ(w.stateChanges, awaitingApproval ? 1 : 0);
    }
}

TEST(CoreControllerPermission, OurOwnActivationCountsAsAReturnFromThePrivacySettings) {
    PermissionWorld w;
    auto& c = *w.controller;
    w.command(UICommand::OpenSystemAudioRecordingSettings{});
    w.manual->advance(5);
    // The next PID stands for another application. The queue is run before the check, so the visit
    // is still there because the activation was ignored, not because it was still waiting for
    // delivery.
    w.workspace->activate(w.hw->ownPID() + 1);
    w.manual->runUntilIdle();
    ASSERT_TRUE(c.state().tccStateMachine.openedPrivacySettingsAtUptime)
        << "another application's activation is ignored";
    w.workspace->activate(w.hw->ownPID());
    w.manual->runUntilIdle();
    EXPECT_EQ(c.state().tccStateMachine.openedPrivacySettingsAtUptime, std::nullopt);
    EXPECT_TRUE(w.engine->state().silentTapDetector.awaitingPostPrivacySettingsVerification);
}

// Both requests are open when the older one is answered. The probe was asked to open the settings
// on denial and gets -66748, so an answer taken at face value would change the record, report a
// change and open a URL. The newer chime's answer still counts.
TEST(CoreControllerPermission, AChimeStartedDuringAProbeMakesTheProbesAnswerANoOp) {
    PermissionWorld w;
    auto& c = *w.controller;
    c.handleCommand(1, UICommand::ProbeSystemAudioPermission{true});
    EXPECT_EQ(c.state().audioPermissionProbeStatus, ProbeStatus::checking);
    EXPECT_EQ(w.stateChanges, 1);
    c.handleCommand(2, UICommand::PlayPermissionVerificationChime{});
    ASSERT_EQ(w.checks.probes.size(), 1u);
    ASSERT_EQ(w.checks.verifications.size(), 1u);
    const auto before = c.state().tccStateMachine;
    const int changes = w.stateChanges;

    w.checks.probes[0].answer(ProbeStatus::needsAttention, -66748);
    EXPECT_EQ(c.state().tccStateMachine, before);
    EXPECT_EQ(w.stateChanges, changes);
    EXPECT_TRUE(w.workspace->openedURLs().empty());

    w.checks.verifications[0].ready(dispatch::uptime() + 1.15);
    // The chime carries the current probe generation, the number that tells the newest request
    // from older ones.
    EXPECT_EQ(w.chimes, std::vector<std::uint64_t>{c.state().permissionProbeGeneration});
    w.checks.verifications[0].answer(ProbeStatus::granted, std::nullopt, true, false);
    EXPECT_EQ(c.state().audioPermissionProbeStatus, ProbeStatus::granted);
    EXPECT_EQ(w.stateChanges, changes + 1);
}

// The reverse order: the probe is the newer request, so neither callback of the chime has an
// effect. The status stays checking because the probe itself has not been answered.
TEST(CoreControllerPermission, AnOlderChimesReadyCallbackPlaysNothing) {
    PermissionWorld w;
    auto& c = *w.controller;
    w.command(UICommand::PlayPermissionVerificationChime{});
    w.command(UICommand::ProbeSystemAudioPermission{false});
    w.checks.verifications[0].ready(dispatch::uptime() + 1.15);
    w.checks.verifications[0].answer(ProbeStatus::granted, std::nullopt, true, false);
    EXPECT_TRUE(w.chimes.empty());
    EXPECT_EQ(c.state().audioPermissionProbeStatus, ProbeStatus::checking);
}

// Onboarding holds processing back, so the engine is not asked to run at first. The grant alone
// starts it, without a CompleteOnboarding command.
TEST(CoreControllerPermission, AGrantedProbeDuringOnboardingStartsProcessing) {
    PermissionWorld w(true);
    auto& c = *w.controller;
    ASSERT_FALSE(c.state().didStartEngineProcessing);
    ASSERT_FALSE(w.engine->desiredOn());
    w.command(UICommand::ProbeSystemAudioPermission{false});
    EXPECT_FALSE(w.checks.probes.at(0).doubt);
    w.checks.probes[0].answer(ProbeStatus::granted, std::nullopt);
    EXPECT_TRUE(c.state().didStartEngineProcessing);
    EXPECT_TRUE(c.state().isOn);
    EXPECT_TRUE(w.engine->desiredOn());
}

// A hard denial takes both needsAttention and -66748. Opening the settings takes needsAttention
// and the request's flag, with or without a code, so the third case opens them without recording a
// denial. A failed status does neither, even with that code.
TEST(CoreControllerPermission, ADeniedProbeMarksAHardDenialOnlyForTheCaptureCodeAndOpensSettingsWhenAsked) {
    struct Case {
        ProbeStatus status;
        std::optional<std::int32_t> code;
        bool openSettings;
        bool denied;
        bool opened;
    };
    const Case cases[] = {
        {ProbeStatus::needsAttention, -66748, true, true, true},
        {ProbeStatus::needsAttention, -66748, false, true, false},
        {ProbeStatus::needsAttention, std::nullopt, true, false, true},
        {ProbeStatus::failed, -66748, true, false, false},
    };
    for (const Case& k : cases) {
        PermissionWorld w;
        auto& c = *w.controller;
        w.command(UICommand::ProbeSystemAudioPermission{k.openSettings});
        EXPECT_EQ(w.stateChanges, 1) << "checking";
        w.manual->advance(2);
        w.resetCounts(); // the engine's own reports meanwhile
        w.checks.probes.at(0).answer(k.status, k.code);
        EXPECT_EQ(c.state().audioPermissionProbeStatus, k.status);
        EXPECT_EQ(c.state().audioPermissionLastErrorCode, k.code);
        EXPECT_EQ(c.state().isHardTCCPermissionDenied, k.denied);
        EXPECT_EQ(w.workspace->openedURLs().size(), k.opened ? 1u : 0u);
        // The clock stands still after the answer, so the current uptime is the moment the
        // settings were opened. A time taken at the request would be 2 s lower.
        EXPECT_EQ(c.state().tccStateMachine.openedPrivacySettingsAtUptime,
                  k.opened ? std::optional<double>(dispatch::uptime()) : std::nullopt);
        EXPECT_EQ(w.stateChanges, 1) << "the answer";
        w.expectMirrored();
    }
}

// A grant alone keeps the visit on record, so a later return can still prepare the detector for
// verification. Once live audio was verified, the visit is dropped with the grant.
TEST(CoreControllerPermission, AGrantedProbeForgetsTheVisitOnlyOnceLiveAudioWasVerified) {
    for (const bool verified : {false, true}) {
        PermissionWorld w;
        auto& c = *w.controller;
        if (verified) givenLiveAudioVerified(w);
        w.command(UICommand::OpenSystemAudioRecordingSettings{});
        w.command(UICommand::ProbeSystemAudioPermission{false});
        w.checks.probes.at(0).answer(ProbeStatus::granted, std::nullopt);
        EXPECT_EQ(c.state().tccStateMachine.openedPrivacySettingsAtUptime.has_value(), !verified);
    }
}

// The suspicion alone could be dismissed; the hard denial on top of it blocks that. The whole
// record is compared, and the detector's flag is checked as false before and after, so a partial
// dismissal would show on either side.
TEST(CoreControllerPermission, AHardDenialCannotBeDismissed) {
    PermissionWorld w;
    auto& c = *w.controller;
    w.engine->state().onSilentTapStatusChanged(true);
    w.engine->state().onHardTCCPermissionError(-66748);
    ASSERT_FALSE(w.engine->state().silentTapDetector.isHeuristicDismissedForSession);
    const auto before = c.state().tccStateMachine;
    w.resetCounts();
    c.handleCommand(1, UICommand::DismissSilentTapWarning{});
    EXPECT_EQ(c.state().tccStateMachine, before);
    EXPECT_EQ(w.stateChanges, 0);
    EXPECT_FALSE(w.engine->state().silentTapDetector.isHeuristicDismissedForSession)
        << "the engine is not told";
}

// After the dismissal the status depends on what the detector knows: granted if live audio was
// verified since launch, otherwise idle. The suspicion and the failed chime go, while the
// dismissal is kept in both the controller and the detector.
TEST(CoreControllerPermission, DismissingTheSilentTapWarningTellsTheEngineAndSettlesTheStatus) {
    for (const bool verified : {false, true}) {
        // Processing off: the engine's own report after the dismissal changes nothing here.
        PermissionWorld w(true);
        auto& c = *w.controller;
        EngineTestAccess::silentTapDetector(*w.engine).hasVerifiedLiveAudioSinceLaunch = verified;
        w.engine->state().onSilentTapStatusChanged(true);
        heldState(c).tccStateMachine.lastVerificationChimeFailedSilent = true;
        w.resetCounts();
        w.command(UICommand::DismissSilentTapWarning{});
        EXPECT_FALSE(c.state().isSilentTapPermissionSuspected);
        EXPECT_TRUE(c.state().isSilentTapWarningDismissed);
        EXPECT_FALSE(c.state().lastVerificationChimeFailedSilent);
        EXPECT_EQ(c.state().audioPermissionProbeStatus, verified ? ProbeStatus::granted : ProbeStatus::idle);
        EXPECT_TRUE(w.engine->state().silentTapDetector.isHeuristicDismissedForSession);
        EXPECT_GE(w.stateChanges, 1);
        w.expectMirrored();
    }
}

// A silent chime without an error code counts as a suspicion, not as a hard denial. The next check
// clears the old chime result as it starts but leaves the suspicion, so both the second
// verification and the probe after it are requested with doubt.
TEST(CoreControllerPermission, AChimeHeardAsSilenceRaisesTheSuspicionAndTheNextChecksRunInDoubt) {
    // What the verification reports on a machine whose recording permission is silently denied.
    PermissionWorld w;
    auto& c = *w.controller;
    w.command(UICommand::PlayPermissionVerificationChime{});
    ASSERT_EQ(w.checks.verifications.size(), 1u);
    EXPECT_FALSE(w.checks.verifications[0].doubt);
    w.checks.verifications[0].ready(dispatch::uptime() + 1.15);
    // The first check in this world has generation 1, and the chime is reported under that number.
    EXPECT_EQ(w.chimes, std::vector<std::uint64_t>{1});
    w.checks.verifications[0].answer(ProbeStatus::needsAttention, std::nullopt, false, true);
    EXPECT_TRUE(c.state().lastVerificationChimeFailedSilent);
    EXPECT_TRUE(c.state().isSilentTapPermissionSuspected);
    EXPECT_FALSE(c.state().isHardTCCPermissionDenied);
    EXPECT_FALSE(c.state().isSilentTapWarningDismissed);
    w.expectMirrored();

    w.command(UICommand::PlayPermissionVerificationChime{});
    EXPECT_TRUE(w.checks.verifications.at(1).doubt);
    EXPECT_FALSE(c.state().lastVerificationChimeFailedSilent) << "a new check starts without the old verdict";
    w.command(UICommand::ProbeSystemAudioPermission{false});
    EXPECT_TRUE(w.checks.probes.at(0).doubt) << "the suspicion is still recorded";
}

// The same silent answer as a failed chime gives, but with -66748: the code turns the suspicion
// into a hard denial. The ready callback is not used, so the answer takes effect without a chime
// having been played.
TEST(CoreControllerPermission, AVerificationDeniedWithTheCaptureCodeIsAHardDenial) {
    PermissionWorld w;
    auto& c = *w.controller;
    w.command(UICommand::PlayPermissionVerificationChime{});
    w.checks.verifications.at(0).answer(ProbeStatus::needsAttention, -66748, false, true);
    EXPECT_TRUE(c.state().isHardTCCPermissionDenied);
    EXPECT_FALSE(c.state().isSilentTapPermissionSuspected);
    EXPECT_TRUE(c.state().lastVerificationChimeFailedSilent);
}

TEST(CoreControllerPermission, UnboundChecksAnswerFailedOnTheNextMainQueueTurn) {
    PermissionWorld w;
    auto& c = *w.controller;
    // Empties both functions, so the controller has to answer by itself. It does so through the
    // queue and not inside the command, which is why checking can still be seen first. Failed is
    // not a denial, so the settings stay closed although the probe asked for them.
    heldState(c).permissionChecks = {};
    w.command(UICommand::ProbeSystemAudioPermission{true});
    EXPECT_EQ(c.state().audioPermissionProbeStatus, ProbeStatus::checking);
    w.manual->runUntilIdle();
    EXPECT_EQ(c.state().audioPermissionProbeStatus, ProbeStatus::failed);
    EXPECT_TRUE(w.workspace->openedURLs().empty());
    w.command(UICommand::PlayPermissionVerificationChime{});
    w.manual->runUntilIdle();
    EXPECT_EQ(c.state().audioPermissionProbeStatus, ProbeStatus::failed);
    EXPECT_TRUE(w.chimes.empty());
}

// The first completion saves the configuration and starts processing. The second still calls the
// completion handler with its own openMixer value, hence true followed by false.
TEST(CoreControllerPermission, CompletingOnboardingTwiceSavesOnceAndReportsBothTimes) {
    PermissionWorld w(true);
    auto& c = *w.controller;
    c.handleCommand(1, UICommand::CompleteOnboarding{true});
    c.state().persistence->waitForQueuedWrites();
    EXPECT_TRUE(w.settings.load().mixer.onboardingCompleted);
    EXPECT_TRUE(c.state().didStartEngineProcessing);
    EXPECT_TRUE(w.engine->desiredOn());

    // A second save could write identical content and go unnoticed, so the file is removed: any
    // write would bring it back. Advancing the clock by a second and waiting for the queued writes
    // gives a delayed save time to appear.
    std::filesystem::remove(w.settings.file("mixer.json"));
    c.handleCommand(2, UICommand::CompleteOnboarding{false});
    w.manual->advance(1.0);
    c.state().persistence->waitForQueuedWrites();
    EXPECT_FALSE(w.settings.read("mixer.json")) << "the second completion writes nothing";
    EXPECT_EQ(w.onboardingCompletions, (std::vector<bool>{true, false}));
    EXPECT_GE(w.stateChanges, 2);
}

} // namespace
} // namespace tavrix::test
