#pragma once
// The state behind the onboarding window: the step (0 welcome, 1 permission; nothing else), the
// recovery mode, the one automatic permission probe of the window's life, the return from the
// privacy settings, and the calibration and bass previews on this computer's own speakers. It
// reaches the core only through the store, which it stops using at tear-down; a preview's
// effect (the applied profile, the bypass, the bass amount) is never undone. Main thread only.

#include "TavrixShared/Presets/ReferenceProfile.hpp"
#include "TavrixUI/Store/Published.hpp"

#include <functional>
#include <optional>

namespace tavrix {

class EQStore;

/// Where the onboarding finds the reference profile of this computer's built-in speakers, and
/// how it gives the catalogue's memory back. The program's default picks from the bundle's
/// catalogue by the hardware rules and this computer's model; tests put a fixture here.
struct OnboardingProfileSource {
    std::function<std::optional<ReferenceProfileEntry>()> detectMacProfile;
    std::function<void()> clearCatalogCache;

    static OnboardingProfileSource& shared();
};

class OnboardingViewModel {
public:
    static constexpr double bassPreviewAmount = 0.35;

    /// A step above 0 opens the permission step. Detects the profile; sends nothing.
    OnboardingViewModel(EQStore& store, int64_t initialStep, bool isRecovery,
                        const OnboardingProfileSource& profiles = OnboardingProfileSource::shared());
    OnboardingViewModel(const OnboardingViewModel&) = delete;
    OnboardingViewModel& operator=(const OnboardingViewModel&) = delete;

    ChangeNotifier notifier;
    Published<int> step{notifier, 0};
    Published<bool> isRecoveryMode{notifier, false};
    Published<bool> openedSystemSettings{notifier, false};
    Published<std::optional<ReferenceProfileEntry>> detectedMacProfile{notifier, std::nullopt};
    Published<bool> isCalibrationPreviewActive{notifier, false};
    Published<bool> isBassMagicPreviewActive{notifier, false};

    /// A second request while the window is open.
    void configure(int64_t initialStep, bool isRecovery);
    void goToPermissionStep();
    void goBack();
    /// At most once per model, whatever the status then: from idle, or after a probe that found
    /// the permission granted, runs the verification, so the page shows success only once audio
    /// was heard (a silently denied capture passes the probe and delivers zeros).
    void triggerInitialPermissionProbeIfNeeded();
    bool didTriggerInitialProbe() const { return didTriggerInitialStep2Probe_; }
    /// Opens the privacy settings when the probe needs attention, else verifies.
    void runPermissionPrimaryAction();
    void openSystemSettings();
    void replayVerificationChime();
    /// Back from the privacy settings opened here: verifies again unless granted or checking.
    void handleAppDidBecomeActive();
    /// The default output is the built-in device and the store reports neither headphones nor
    /// Bluetooth.
    bool isBuiltInSpeakerOutput() const;
    void setCalibrationPreview(bool active);
    void toggleBassMagicPreview();
    /// Stops using the store and frees the catalogue; undoes no preview.
    void tearDown();

private:
    EQStore* store_;
    std::function<void()> clearCatalogCache_;
    bool didTriggerInitialStep2Probe_ = false;
};

} // namespace tavrix
