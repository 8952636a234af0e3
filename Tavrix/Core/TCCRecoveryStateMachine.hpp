#pragma once
// The core's record of the capture-permission state. A plain record; the permission rules
// that move it live with the controller.

#include "TavrixShared/Protocol/AudioPermissionProbeStatus.hpp"

#include <cstdint>
#include <optional>

namespace tavrix {

struct TCCRecoveryStateMachine {
    bool isHardTCCDenied = false;
    bool isSilentTapSuspected = false;
    bool isHeuristicBannerDismissed = false;
    bool hasNotifiedHardRecoveryModalThisSession = false;
    AudioPermissionProbeStatus probeStatus = AudioPermissionProbeStatus::idle;
    std::optional<std::int32_t> lastErrorCode;
    bool lastVerificationChimeFailedSilent = false;
    /// Uptime at which the privacy settings were opened, if a visit is pending.
    std::optional<double> openedPrivacySettingsAtUptime;

    bool operator==(const TCCRecoveryStateMachine&) const = default;
};

} // namespace tavrix
