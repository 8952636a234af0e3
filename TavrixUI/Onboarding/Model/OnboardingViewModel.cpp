#include "TavrixUI/Onboarding/Model/OnboardingViewModel.hpp"

#include "TavrixShared/Presets/ReferenceProfileCatalogStore.hpp"
#include "TavrixUI/Store/EQStore.hpp"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace tavrix {

namespace {

int stepFor(int64_t initialStep) { return initialStep > 0 ? 1 : 0; }

std::string lowercased(std::string s) {
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

} // namespace

std::optional<ReferenceProfileEntry> OnboardingProfileSource::catalogEntryForModel(
    const ReferenceProfileCatalogIndex& catalog, const std::string& hardwareModel) {
    if (hardwareModel.empty()) return std::nullopt;
    const std::string model = lowercased(hardwareModel);
    for (const ReferenceProfileEntry& e : catalog.entries) {
        if (e.category != ReferenceProfileCategory::macbook) continue;
        for (const std::string& k : e.matchKeywords)
            if (lowercased(k) == model) return e;
    }
    return std::nullopt;
}

OnboardingProfileSource& OnboardingProfileSource::shared() {
    static OnboardingProfileSource source{
        [] {
            // The simulated machine names its hardware model in the environment; without one
            // this computer has no entry.
            const char* model = std::getenv("TAVRIX_HARDWARE_MODEL");
            return catalogEntryForModel(ReferenceProfileCatalogStore::catalog(), model ? model : "");
        },
        [] { ReferenceProfileCatalogStore::clearCache(); },
    };
    return source;
}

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
    didTriggerInitialStep2Probe_ = true;
    if (store_->audioPermissionProbeStatus() == AudioPermissionProbeStatus::idle)
        store_->probeSystemAudioPermission(false);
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
    if (it == devices.end()) return false;
    return it->isBuiltIn && !store_->currentDeviceIsHeadphones() && !store_->currentDeviceIsBT();
}

void OnboardingViewModel::setCalibrationPreview(bool active) {
    if (!store_ || !detectedMacProfile()) return;
    if (!isBuiltInSpeakerOutput() || store_->audioPermissionProbeStatus() != AudioPermissionProbeStatus::granted) {
        isCalibrationPreviewActive.set(false);
        isBassMagicPreviewActive.set(false);
        return;
    }
    if (!active) {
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
