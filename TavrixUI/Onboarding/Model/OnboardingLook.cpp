/*
 * Turns the probe status and a few flags into plain descriptions of the footer's Done button and
 * of the permission page. Both functions depend on their arguments alone and return text keys,
 * symbol names and tones, so whoever draws them must still look up the texts and colours. The
 * results can be compared and checked without a window.
 */
#include "TavrixUI/Onboarding/Model/OnboardingLook.hpp"

namespace tavrix {

OnboardingDoneLook OnboardingDoneLook::of(bool isRecovery, AudioPermissionProbeStatus status) {
    const bool granted = status == AudioPermissionProbeStatus::granted;
    // The values follow the field order of the struct. Recovery with a granted status gives a
    // checkmark, the Done text, green, and no mixer.
    return {granted, isRecovery ? "onboardingDoneButton" : "onboardingLaunchButton",
            granted ? OnboardingTone::green : OnboardingTone::blue, !isRecovery};
}

PermissionPageLook PermissionPageLook::of(AudioPermissionProbeStatus status, bool chimeFailedSilent, bool isRecovery,
                                          bool builtInSpeakers, bool hasProfile) {
    using S = AudioPermissionProbeStatus;
    // Starts from the header's defaults, so a case sets only what differs: blue fill, verification
    // as the action, settings as the second button.
    PermissionPageLook l;
    l.titleKey = isRecovery ? "onboardingRecoveryTitle" : "onboardingPermissionTitle";
    l.subtitleKey = isRecovery ? "onboardingRecoverySubtitle" : "onboardingPermissionSubtitle";
    l.primarySymbol = "waveform.circle.fill";
    l.primaryTextKey = "onboardingGrantButton";
    switch (status) {
    case S::idle:
    case S::checking:
        l.headerSymbol = "waveform.badge.magnifyingglass";
        l.tint = OnboardingTone::blue;
        l.statusIcon = status == S::idle ? PermissionStatusIcon::dot : PermissionStatusIcon::spinner;
        l.statusTextKey = status == S::idle ? "onboardingStatusIdle" : "onboardingStatusChecking";
        // Checking turns the button off, so a second check can't be started from it.
        l.primaryEnabled = status == S::idle;
        break;
    case S::granted:
        l.headerSymbol = "checkmark.shield.fill";
        l.tint = OnboardingTone::green;
        l.statusIcon = PermissionStatusIcon::checkmark;
        l.statusTextKey = "onboardingStatusGranted";
        l.statusTextGreen = true;
        l.primaryTextKey = "onboardingTestVerifyButton";
        l.primaryFill = OnboardingTone::raised;
        break;
    case S::needsAttention:
        l.headerSymbol = "exclamationmark.shield.fill";
        l.tint = OnboardingTone::orange;
        l.statusIcon = PermissionStatusIcon::triangle;
        l.statusTextKey = chimeFailedSilent ? "onboardingStatusConfirmedSilentBlock" : "onboardingStatusNeedsAttention";
        l.primarySymbol = "lock.open.display";
        l.primaryTextKey = "onboardingOpenSettingsButton";
        l.primaryFill = OnboardingTone::orange;
        // Must agree with runPermissionPrimaryAction, which picks the action from the status
        // itself.
        l.primaryAction = PermissionPrimaryAction::openSettings;
        l.secondary = PermissionSecondaryButton::testAndVerify;
        l.showsToggleHint = chimeFailedSilent || isRecovery;
        break;
    // Keeps the default primary button, so the user can run the verification again.
    case S::failed:
        l.headerSymbol = "exclamationmark.shield.fill";
        l.tint = OnboardingTone::orange;
        l.statusIcon = PermissionStatusIcon::exclamationCircle;
        l.statusTextKey = "onboardingStatusFailed";
        break;
    }
    // Headphones get their card with or without a profile; built-in speakers without one get none.
    if (!l.showsToggleHint && status == S::granted)
        l.card = !builtInSpeakers ? OnboardingCard::headphone : hasProfile ? OnboardingCard::calibration : OnboardingCard::none;
    return l;
}

} // namespace tavrix
