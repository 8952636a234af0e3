/*
 * Drives the onboarding steps, the permission check and the sound previews by reading the store
 * and calling it. Views watch the published values through the notifier and call these methods on
 * clicks and window events. Reaching the permission step by configure or goToPermissionStep leads
 * to one automatic chime, and later ones need a click or a return from the settings. After
 * tearDown the store pointer is null, which the methods that need the store test first.
 */
#include "TavrixUI/Onboarding/Model/OnboardingViewModel.hpp"

#include "TavrixShared/Presets/ReferenceProfileCatalogStore.hpp"
#include "TavrixShared/Presets/ReferenceProfileSearch.hpp"
#include "TavrixUI/Store/EQStore.hpp"

#include <algorithm>

namespace tavrix {

namespace {

// Narrows any request to the two steps: -1 and 0 give 0, while 1 and 7 give 1.
int stepFor(int64_t initialStep) { return initialStep > 0 ? 1 : 0; }

} // namespace

OnboardingProfileSource& OnboardingProfileSource::shared() {
    static OnboardingProfileSource source{
        // No device name: this computer's own speakers, chosen by its hardware model alone.
        [] { return ReferenceProfileCatalogStore::detectMacHardwareEntry("", std::nullopt, ReferenceProfileCatalogStore::catalog().entries); },
        [] { ReferenceProfileCatalogStore::clearCache(); },
    };
    return source;
}

// The source is read only here and its clearing function is copied, so it need not outlive the
// model. Without a detector the profile stays empty and setCalibrationPreview does nothing.
OnboardingViewModel::OnboardingViewModel(EQStore& store, int64_t initialStep, bool isRecovery,
                                         const OnboardingProfileSource& profiles)
    : store_(&store), clearCatalogCache_(profiles.clearCatalogCache) {
    step.set(stepFor(initialStep));
    isRecoveryMode.set(isRecovery);
    if (profiles.detectMacProfile) detectedMacProfile.set(profiles.detectMacProfile());
}

void OnboardingViewModel::configure(int64_t initialStep, bool isRecovery) {
    isRecoveryMode.set(isRecovery);
    step.set(stepFor(initialStep));
    if (step() == 1) triggerInitialPermissionProbeIfNeeded();
}

void OnboardingViewModel::goToPermissionStep() {
    step.set(1);
    triggerInitialPermissionProbeIfNeeded();
}

void OnboardingViewModel::goBack() { step.set(0); }

void OnboardingViewModel::triggerInitialPermissionProbeIfNeeded() {
    if (!store_ || didTriggerInitialStep2Probe_) return;
    // Set before the status is looked at, so a first visit that finds needsAttention uses up the
    // one try, and going back and forth plays nothing more.
    didTriggerInitialStep2Probe_ = true;
    const AudioPermissionProbeStatus status = store_->audioPermissionProbeStatus();
    if (status == AudioPermissionProbeStatus::idle || status == AudioPermissionProbeStatus::granted)
        store_->playPermissionVerificationChime();
}

void OnboardingViewModel::runPermissionPrimaryAction() {
    if (!store_) return;
    if (store_->audioPermissionProbeStatus() == AudioPermissionProbeStatus::needsAttention)
        openSystemSettings();
    else
        store_->playPermissionVerificationChime();
}

void OnboardingViewModel::openSystemSettings() {
    openedSystemSettings.set(true);
    if (store_) store_->openSystemAudioRecordingSettings();
}

void OnboardingViewModel::replayVerificationChime() {
    if (store_) store_->playPermissionVerificationChime();
}

void OnboardingViewModel::handleAppDidBecomeActive() {
    // On the welcome step the flag is kept, so a later activation on the permission step still
    // verifies. Once cleared below, ordinary activations play nothing.
    if (step() != 1 || !openedSystemSettings() || !store_) return;
    openedSystemSettings.set(false);
    const AudioPermissionProbeStatus status = store_->audioPermissionProbeStatus();
    if (status != AudioPermissionProbeStatus::granted && status != AudioPermissionProbeStatus::checking)
        store_->playPermissionVerificationChime();
}

bool OnboardingViewModel::isBuiltInSpeakerOutput() const {
    if (!store_) return false;
    const auto& devices = store_->outputDevices();
    auto it = std::find_if(devices.begin(), devices.end(),
                           [&](const AudioDeviceInfo& d) { return d.id == store_->defaultOutputDeviceID(); });
    // An id missing from the list counts as not built in.
    if (it == devices.end()) return false;
    return it->isBuiltIn && !store_->currentDeviceIsHeadphones() && !store_->currentDeviceIsBT();
}

void OnboardingViewModel::setCalibrationPreview(bool active) {
    if (!store_ || !detectedMacProfile()) return;
    // The output or the permission may have changed since the switch was drawn; only the flags are
    // reset then, and the store is left alone.
    if (!isBuiltInSpeakerOutput() || store_->audioPermissionProbeStatus() != AudioPermissionProbeStatus::granted) {
        isCalibrationPreviewActive.set(false);
        isBassMagicPreviewActive.set(false);
        return;
    }
    if (!active) {
        // Plain sound comes from the bypass; the applied profile stays in place beneath it.
        store_->setBypass(true);
        isCalibrationPreviewActive.set(false);
        isBassMagicPreviewActive.set(false);
        return;
    }
    if (!store_->isOn()) store_->setEnabled(true);
    store_->applyReferenceProfile(*detectedMacProfile(), true);
    if (store_->isBypassed()) store_->setBypass(false);
    isCalibrationPreviewActive.set(true);
    if (isBassMagicPreviewActive()) store_->setBassMagic(bassPreviewAmount, std::nullopt, UndoCommitMode::Discrete{});
}

void OnboardingViewModel::toggleBassMagicPreview() {
    if (!store_ || !isBuiltInSpeakerOutput() ||
        store_->audioPermissionProbeStatus() != AudioPermissionProbeStatus::granted)
        return;
    if (isCalibrationPreviewActive()) {
        isBassMagicPreviewActive.set(!isBassMagicPreviewActive());
        store_->setBassMagic(isBassMagicPreviewActive() ? bassPreviewAmount : 0.0, std::nullopt,
                             UndoCommitMode::Discrete{});
        return;
    }
    // Raised before the call, because setCalibrationPreview reads this flag at its end to decide
    // whether to send the 0.35.
    isBassMagicPreviewActive.set(true);
    setCalibrationPreview(true);
}

void OnboardingViewModel::tearDown() {
    store_ = nullptr;
    openedSystemSettings.set(false);
    detectedMacProfile.set(std::nullopt);
    if (clearCatalogCache_) clearCatalogCache_();
}

} // namespace tavrix
