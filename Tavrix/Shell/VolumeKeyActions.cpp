/*
 * Connects the core's volume state with the key interceptor: one function configures the tap and
 * reports how that went, the other carries out a key and then sends the display.
 */
#include "Tavrix/Shell/VolumeKeyActions.hpp"

#include "Platform/Dispatch/Clock.hpp"

#include <type_traits>

namespace tavrix {

void applyVolumeKeyConfiguration(HotKeyAndVolumeKeyCore& core, VolumeKeyInterceptor& interceptor) {
    const bool enabled = core.volumeKeyInterceptEnabled();
    const bool software = core.isSoftwareMasterVolumeActive();
    bool trusted = false;
    // Trust is queried only when the settings call for a tap, so a tap that is not wanted cannot
    // be reported as failed.
    if (enabled && (software || (core.replaceNativeVolumeHUD() && core.canHardwareControlMasterVolume())))
        trusted = core.isAccessibilityTrusted();
    const bool active = interceptor.configure(enabled, software, core.canHardwareControlMasterVolume(),
                                              core.replaceNativeVolumeHUD());
    core.setVolumeKeyTapState(active, trusted && !active);
}

void handleVolumeKeyAction(const VolumeKeyAction& action, HotKeyAndVolumeKeyCore& core, HapticDetent& detent) {
    // Taken before the change, with mute counting as zero, so that the end test below can compare
    // both sides.
    const float previous = core.masterMuted() ? 0.0f : core.masterVolume();
    if (!core.canControlMasterVolume()) return;

    std::visit(
        [&](const auto& key) {
            using Key = std::decay_t<decltype(key)>;
            if constexpr (std::is_same_v<Key, VolumeKeyAction::MuteToggle>) {
                core.toggleMasterMute();
            } else {
                constexpr bool up = std::is_same_v<Key, VolumeKeyAction::VolumeUp>;
                // The step applies to the stored volume also while muted; the core unmutes.
                core.setMasterVolume(VolumeKeyPolicy::nextVolume(core.masterVolume(), false, up, key.fine));
            }
        },
        action.value);

    const float volume = core.masterVolume();
    // Fires on arriving at an end, not on staying there: 0.95 to 1.0 counts, 1.0 to 1.0 does not.
    // Muting from 0.5 counts as reaching the bottom.
    const bool reachedEnd = core.masterMuted()
                                ? previous > 0.005f
                                : (previous < 0.995f && volume >= 0.999f) || (previous > 0.005f && volume <= 0.001f);
    if (reachedEnd && detent.performAlignment(dispatch::uptime())) core.performAlignmentHaptic();

    core.sendOpen(core.makeVolumeDisplay());
}

} // namespace tavrix
