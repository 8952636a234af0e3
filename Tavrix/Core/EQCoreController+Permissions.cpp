/*
 * Gathers evidence about the system audio recording permission from engine states, silent tap
 * suspicion, probes and a verification chime, and keeps the verdict in tccStateMachine. Methods
 * that change the verdict write the state machine first and then call syncPermissionState, which
 * copies it to the controller's own fields. Probes and chimes share one generation counter, so a
 * newer check makes the answers of older ones void. A granted answer also starts engine processing
 * if it has not started yet.
 */
#include "Tavrix/Core/EQCoreController.hpp"

#include "Platform/Dispatch/Clock.hpp"
#include "Tavrix/DSP/DSPProcessor.hpp"
#include "Tavrix/Engine/ProcessTapEngine.hpp"

#include <algorithm>
#include <cctype>

namespace tavrix {

namespace {

using ProbeStatus = AudioPermissionProbeStatus;

// Looks only at the three adverse findings; the probe status and a dismissed banner do not count.
bool isClean(const TCCRecoveryStateMachine& m) {
    return !m.isSilentTapSuspected && !m.isHardTCCDenied && !m.lastVerificationChimeFailedSilent;
}

/// What the engine's diagnostics report as non-zero input callbacks: the main processor's count
/// while the main pipeline runs, else 0.
std::uint64_t mainNonZeroInputCallbacks(const ProcessTapEngine& engine) {
    // A main pipeline in auto-start standby does not count as running, so its callbacks are not
    // taken as evidence of live audio.
    const bool running =
        engine.state().mainPipeline.aggID != coreaudio::noObject && !engine.mainIsAutoStartStandby();
    if (!running || !engine.state().dsp) return 0;
    return engine.state().dsp->nonZeroInputCallbacks();
}

/// Something proved the permission working: the revocation notice may fire again.
void clearDenialFlags(TCCRecoveryStateMachine& m) {
    // Leaves the probe status, the error code and the silent chime flag alone; callers set those
    // themselves.
    m.isHardTCCDenied = false;
    m.isSilentTapSuspected = false;
    m.isHeuristicBannerDismissed = false;
    m.hasNotifiedHardRecoveryModalThisSession = false;
}

// Resets what the last check reported but keeps the hard denial and silent tap flags, so an
// earlier finding stands until the new answer arrives.
void beginCheck(TCCRecoveryStateMachine& m) {
    m.isHeuristicBannerDismissed = false;
    m.probeStatus = ProbeStatus::checking;
    m.lastErrorCode.reset();
    m.lastVerificationChimeFailedSilent = false;
}

/// A probe's or verification's answer; a probe never reports a silent chime.
void applyCheckAnswer(TCCRecoveryStateMachine& m, ProbeStatus status, std::optional<std::int32_t> code,
                      bool failedSilent, bool liveAudioVerified) {
    m.probeStatus = status;
    m.lastErrorCode = code;
    m.lastVerificationChimeFailedSilent = failedSilent;
    if (status == ProbeStatus::granted) {
        m.lastVerificationChimeFailedSilent = false;
        clearDenialFlags(m);
        // A grant without verified live audio keeps the time the settings were opened, so a later
        // return from them can still discard the engine's silent tap evidence.
        if (liveAudioVerified) m.openedPrivacySettingsAtUptime.reset();
    } else if (status == ProbeStatus::needsAttention) {
        // The denied code outranks a silent chime: when both are reported, only the hard denial is
        // set. Any other code without a silent failure changes just the status and the stored
        // code. Both findings bring a dismissed banner back.
        if (code == EQCoreController::captureDeniedStatus) {
            m.isHardTCCDenied = true;
            m.isHeuristicBannerDismissed = false;
        } else if (failedSilent) {
            m.isSilentTapSuspected = true;
            m.isHeuristicBannerDismissed = false;
        }
    }
}

// Takes the message by value because it is lowercased in place, so the phrases below must be
// lowercase too. The cast to unsigned char matters, since tolower is undefined for negative char
// values. "Tap failed: -66748" matches through the number alone.
bool mentionsPermission(std::string message) {
    std::transform(message.begin(), message.end(), message.begin(),
                   [](unsigned char ch) { return char(std::tolower(ch)); });
    for (std::string_view phrase : {"permission", "-66748", "system audio recording"})
        if (message.find(phrase) != std::string::npos) return true;
    return false;
}

} // namespace

// Code that reads the controller's fields sees a state machine change only after this call. The
// time the privacy settings were opened is not copied and stays internal.
void EQCoreController::syncPermissionState() {
    const TCCRecoveryStateMachine& m = tccStateMachine;
    isHardTCCPermissionDenied = m.isHardTCCDenied;
    isSilentTapPermissionSuspected = m.isSilentTapSuspected;
    isSilentTapWarningDismissed = m.isHeuristicBannerDismissed;
    hasNotifiedTCCRecoveryThisSession = m.hasNotifiedHardRecoveryModalThisSession;
    audioPermissionProbeStatus = m.probeStatus;
    audioPermissionLastErrorCode = m.lastErrorCode;
    lastVerificationChimeFailedSilent = m.lastVerificationChimeFailedSilent;
}

// Records the denial in every case but announces it at most once until evidence of a working
// permission clears the flag. Before onboarding is completed the announcement is held back without
// being used up, so a denial recorded afterwards can still fire it.
void EQCoreController::recordHardTCCPermissionError(std::optional<std::int32_t> code) {
    const bool onboarded = onboardingCompleted;
    TCCRecoveryStateMachine& m = tccStateMachine;
    m.isHardTCCDenied = true;
    m.isHeuristicBannerDismissed = false;
    m.probeStatus = ProbeStatus::needsAttention;
    m.lastErrorCode = code;
    if (!onboarded || m.hasNotifiedHardRecoveryModalThisSession) {
        syncPermissionState();
        return;
    }
    // Set and synced before the callback runs, so a callback that leads back here does not
    // announce a second time.
    m.hasNotifiedHardRecoveryModalThisSession = true;
    syncPermissionState();
    if (onTCCPermissionRevocationDetected) onTCCPermissionRevocationDetected();
}

void EQCoreController::handleEngineStateForPermission(const EngineState& state) {
    if (const auto* error = std::get_if<EngineState::Error>(&state.value)) {
        if (!mentionsPermission(error->message)) return;
        // The code is recovered from the message text; a message that only speaks of a permission
        // records a denial without a code.
        const bool hasCode = error->message.find("-66748") != std::string::npos;
        recordHardTCCPermissionError(hasCode ? std::optional<std::int32_t>(captureDeniedStatus) : std::nullopt);
        return;
    }
    if (!state.is<EngineState::Active>()) return;
    const bool liveAudioSeen = engine->state().silentTapDetector.hasVerifiedLiveAudioSinceLaunch ||
                               mainNonZeroInputCallbacks(*engine) > 0;
    TCCRecoveryStateMachine& m = tccStateMachine;
    // An active engine alone does not overrule an adverse finding, because a silent tap can be
    // suspected while the engine runs. Even in a clean state the denial notice is rearmed only
    // when non-silent input has been seen.
    if (isClean(m)) {
        m.probeStatus = ProbeStatus::granted;
        m.lastErrorCode.reset();
        if (liveAudioSeen) m.hasNotifiedHardRecoveryModalThisSession = false;
    }
    syncPermissionState();
}

void EQCoreController::recordLiveAudioVerified() {
    TCCRecoveryStateMachine& m = tccStateMachine;
    // Repeated calls in a granted, clean state end here, so observers are not notified again for
    // nothing.
    if (m.probeStatus == ProbeStatus::granted && isClean(m)) return;
    clearDenialFlags(m);
    m.probeStatus = ProbeStatus::granted;
    m.lastErrorCode.reset();
    m.lastVerificationChimeFailedSilent = false;
    m.openedPrivacySettingsAtUptime.reset();
    syncPermissionState();
    notifyStateChange();
}

// Updates and syncs the state without notifying observers.
void EQCoreController::updateSilentTapSuspicion(bool suspected) {
    TCCRecoveryStateMachine& m = tccStateMachine;
    if (suspected) {
        m.isSilentTapSuspected = true;
        // After the user has dismissed the warning, renewed suspicion is recorded but does not
        // change the status.
        if (!m.isHeuristicBannerDismissed) m.probeStatus = ProbeStatus::needsAttention;
    } else {
        m.isSilentTapSuspected = false;
        // A hard denial outranks the end of a suspicion: the suspicion is dropped, but the denial,
        // its status and its code remain.
        if (!m.isHardTCCDenied) {
            m.isHeuristicBannerDismissed = false;
            m.hasNotifiedHardRecoveryModalThisSession = false;
            m.lastVerificationChimeFailedSilent = false;
            m.probeStatus = ProbeStatus::granted;
            m.lastErrorCode.reset();
        }
    }
    syncPermissionState();
}

void EQCoreController::notifyReturnedFromPrivacySettings() {
    // Runs before the early returns below, so a pending login item approval is checked again even
    // if the privacy settings were not opened from here.
    if (cachedLoginItemStatus == LoginItemStatus::requiresApproval) refreshLoginItemStatus(true);
    const double now = dispatch::uptime();
    if (!tccStateMachine.openedPrivacySettingsAtUptime) return;
    const double opened = *tccStateMachine.openedPrivacySettingsAtUptime;
    // The time is used up by the first return, whether or not it falls inside the window, so one
    // visit discards evidence at most once.
    tccStateMachine.openedPrivacySettingsAtUptime.reset();
    if (now < opened || now - opened > privacySettingsReturnWindow) return;

    engine->discardSilentTapEvidenceAfterPrivacySettings();
}

void EQCoreController::completeOnboarding(bool openMixer) {
    if (!onboardingCompleted) {
        onboardingCompleted = true;
        saveMixerConfig(false);
    }
    // Checked outside the block above, so a repeated call still starts an engine that has not been
    // started.
    if (!didStartEngineProcessing) setEnabled(true);
    notifyStateChange();
    if (onOnboardingCompleted) onOnboardingCompleted(openMixer);
}

// Starts an asynchronous check; the answer reaches the state machine only through the completion
// below. Raising the generation voids any probe or chime in flight: if probe 4 is pending when
// check 5 starts, the answer carrying 4 is dropped.
void EQCoreController::probeSystemAudioPermission(bool openSettingsIfDenied) {
    const std::uint64_t g = ++permissionProbeGeneration;
    const bool doubt = isSilentTapPermissionSuspected || isHardTCCPermissionDenied;
    beginCheck(tccStateMachine);
    syncPermissionState();
    notifyStateChange();

    // Holds the controller weakly, so a pending probe does not keep it alive and an answer after
    // its end does nothing.
    PermissionChecks::ProbeCompletion completion = [weak = weak_from_this(), g, openSettingsIfDenied](
                                                       ProbeStatus status, std::optional<std::int32_t> code) {
        auto self = weak.lock();
        if (!self || self->permissionProbeGeneration != g) return;
        applyCheckAnswer(self->tccStateMachine, status, code, false,
                         self->engine->state().silentTapDetector.hasVerifiedLiveAudioSinceLaunch);
        self->syncPermissionState();
        if (status == ProbeStatus::granted && !self->didStartEngineProcessing) self->setEnabled(true);
        if (status == ProbeStatus::needsAttention && openSettingsIfDenied) self->openSystemAudioRecordingSettings();
        self->notifyStateChange();
    };
    if (permissionChecks.probeSystemAudioPermission) {
        permissionChecks.probeSystemAudioPermission(doubt, std::move(completion));
    } else {
        // With no probe installed, the failure is posted to the main queue instead of being called
        // directly, so the checking state is published first and the answer arrives later. A
        // failed answer leaves the denial flags untouched.
        dispatch::Queue::main().async([completion = std::move(completion)] { completion(ProbeStatus::failed, std::nullopt); });
    }
}

void EQCoreController::playPermissionVerificationChime() {
    const std::uint64_t g = ++permissionProbeGeneration;
    // Must be read before beginCheck and the sync, which clear the silent chime flag; read later,
    // a previous silent chime would no longer count as doubt.
    const bool doubt = isSilentTapPermissionSuspected || isHardTCCPermissionDenied || lastVerificationChimeFailedSilent;
    beginCheck(tccStateMachine);
    syncPermissionState();
    notifyStateChange();

    const std::weak_ptr<EQCoreController> weak = weak_from_this();
    // The generation goes along with the request to play, and a chime whose check has been
    // superseded is not played.
    PermissionChecks::PlayChime playChime = [weak, g](double) {
        auto self = weak.lock();
        if (!self || self->permissionProbeGeneration != g) return;
        if (self->onPlayVerificationChime) self->onPlayVerificationChime(g);
    };
    PermissionChecks::VerificationCompletion completion = [weak, g](ProbeStatus status, std::optional<std::int32_t> code,
                                                                   bool liveVerified, bool failedSilent) {
        auto self = weak.lock();
        if (!self || self->permissionProbeGeneration != g) return;
        // Here the verification itself says whether live audio was verified, whereas the probe
        // asks the engine's detector.
        applyCheckAnswer(self->tccStateMachine, status, code, failedSilent, liveVerified);
        self->syncPermissionState();
        if (status == ProbeStatus::granted && !self->didStartEngineProcessing) self->setEnabled(true);
        self->notifyStateChange();
    };
    if (permissionChecks.runPulseVerification) {
        permissionChecks.runPulseVerification(doubt, std::move(playChime), std::move(completion));
    } else {
        dispatch::Queue::main().async(
            [completion = std::move(completion)] { completion(ProbeStatus::failed, std::nullopt, false, false); });
    }
}

void EQCoreController::openSystemAudioRecordingSettings() {
    // Stamped before the pane opens, as notifyReturnedFromPrivacySettings measures the length of
    // the visit from this moment.
    tccStateMachine.openedPrivacySettingsAtUptime = dispatch::uptime();
    // Not every desktop has this pane; the opener's answer is not reported either way.
    env_.workspace.openURL(audioCapturePaneURL);
}

void EQCoreController::dismissSilentTapWarning() {
    TCCRecoveryStateMachine& m = tccStateMachine;
    // Only a suspicion can be dismissed; a hard denial stays visible until something proves the
    // permission working.
    if (m.isHardTCCDenied) return;
    m.isSilentTapSuspected = false;
    m.isHeuristicBannerDismissed = true;
    m.lastVerificationChimeFailedSilent = false;
    // Dismissing is not proof of a grant, so the status becomes granted only if live audio was
    // verified since launch, and idle otherwise.
    if (m.probeStatus == ProbeStatus::needsAttention)
        m.probeStatus = engine->state().silentTapDetector.hasVerifiedLiveAudioSinceLaunch
                            ? ProbeStatus::granted
                            : ProbeStatus::idle;
    engine->dismissSilentTapWarning();
    syncPermissionState();
    notifyStateChange();
}

} // namespace tavrix
