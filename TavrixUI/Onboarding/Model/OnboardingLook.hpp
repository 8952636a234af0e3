#pragma once
// What the onboarding's footer and permission page show for (probe status, last chime silent,
// recovery mode, output, detected profile): the Done button, the page's symbols, texts, tint and
// buttons, and which card follows a granted status. Plain values; any thread.

#include "TavrixShared/Protocol/AudioPermissionProbeStatus.hpp"

#include <string>

namespace tavrix {

/// The palette colour a piece takes.
enum class OnboardingTone { blue, green, orange, raised };

struct OnboardingDoneLook {
    bool showsCheckmark = false;
    std::string textKey;
    OnboardingTone fill = OnboardingTone::blue;
    /// What Done hands `EQStore::completeOnboarding`: open the mixer outside recovery.
    bool openMixer = true;

    static OnboardingDoneLook of(bool isRecovery, AudioPermissionProbeStatus status);
    bool operator==(const OnboardingDoneLook&) const = default;
};

enum class PermissionStatusIcon { dot, spinner, checkmark, triangle, exclamationCircle };
enum class PermissionPrimaryAction { verification, openSettings };
enum class PermissionSecondaryButton { testAndVerify, openSettings };
enum class OnboardingCard { none, calibration, headphone };

struct PermissionPageLook {
    std::string titleKey;
    std::string subtitleKey;
    std::string headerSymbol;
    OnboardingTone tint = OnboardingTone::blue;
    PermissionStatusIcon statusIcon = PermissionStatusIcon::dot;
    std::string statusTextKey;
    bool statusTextGreen = false;
    std::string primarySymbol;
    std::string primaryTextKey;
    /// Blue or orange fill with light text, or the raised fill with a stroke.
    OnboardingTone primaryFill = OnboardingTone::blue;
    PermissionPrimaryAction primaryAction = PermissionPrimaryAction::verification;
    /// The primary and verify-again buttons wait while a check runs.
    bool primaryEnabled = true;
    PermissionSecondaryButton secondary = PermissionSecondaryButton::openSettings;
    bool showsToggleHint = false;
    OnboardingCard card = OnboardingCard::none;

    static PermissionPageLook of(AudioPermissionProbeStatus status, bool chimeFailedSilent, bool isRecovery,
                                 bool builtInSpeakers, bool hasProfile);
    bool operator==(const PermissionPageLook&) const = default;
};

} // namespace tavrix
