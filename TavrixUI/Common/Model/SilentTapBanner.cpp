/*
 * Derives the permission banner's look, visibility, sizes and button layout. The look and the
 * visibility read the store afresh on each call and keep nothing, so a host must ask again after
 * the store changes.
 */
#include "TavrixUI/Common/Model/SilentTapBanner.hpp"

#include "TavrixUI/Store/EQStore.hpp"

#include <algorithm>

namespace tavrix {

SilentTapBannerLook SilentTapBannerLook::of(const EQStore& store) {
    const bool chimeFailed = store.lastVerificationChimeFailedSilent();
    const bool missing = store.isCapturePermissionMissing();
    SilentTapBannerLook look;
    // A missing permission without a failed chime takes the triangle and the toggle hint but keeps
    // the ordinary title; only a failed chime changes all three.
    look.icon = chimeFailed || missing ? "exclamationmark.triangle.fill" : "waveform.badge.exclamationmark";
    look.titleKey = chimeFailed ? "onboardingStatusConfirmedSilentBlock" : "silentTapBannerTitle";
    look.subtitleKey = chimeFailed || missing ? "onboardingToggleOffOnHint" : "silentTapBannerSubtitle";
    look.isChecking = store.audioPermissionProbeStatus() == AudioPermissionProbeStatus::checking;
    look.testButtonKey = look.isChecking ? "silentTapTestingLabel" : "silentTapTestAndVerifyButton";
    look.showsDismiss = store.shouldShowSilentTapBanner();
    return look;
}

bool silentTapBannerWanted(const EQStore& store) {
    return store.isCapturePermissionMissing() || store.shouldShowSilentTapBanner();
}

SilentTapBannerMetrics SilentTapBannerMetrics::of(bool compact) {
    if (compact) return {6, 10, 7.5, 10, 11.5, 10.5, 9.5};
    return {7, 10, 8, 8, 12, 11, 10};
}

// With widths 80, 70 and 60 the pair needs 156 and all three 222: 200 available puts dismiss
// below, 150 stacks them.
BannerButtonArrangement bannerButtonArrangement(double available, double test, double settings, double dismiss) {
    constexpr double rowSpacing = 6;
    const double pair = test + rowSpacing + settings;
    // An absent dismiss button adds no gap either.
    const double all = dismiss > 0 ? pair + rowSpacing + dismiss : pair;
    if (all <= available) return BannerButtonArrangement::oneRow;
    if (pair <= available && dismiss <= available) return BannerButtonArrangement::rowThenDismiss;
    return BannerButtonArrangement::stacked;
}

} // namespace tavrix
