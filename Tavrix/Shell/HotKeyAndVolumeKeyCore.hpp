#pragma once
// What the hot-key actions, the volume-key handling and the volume-key configuration take from
// the core: the controller's fields and operations they use, named as the controller names
// them, plus the shell's own sends. The application delegate implements it over the core
// controller and the UI-helper supervisor; tests use a recording fake.
//
// Main thread only.

#include "TavrixShared/Model/ABSlot.hpp"
#include "TavrixShared/Model/HotKeyAction.hpp"
#include "TavrixShared/Policies/MicLockStatus.hpp"
#include "TavrixShared/Protocol/CoreToUIMessage.hpp"
#include "TavrixShared/Localization/AppLanguage.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace tavrix {

class HotKeyAndVolumeKeyCore {
public:
    virtual ~HotKeyAndVolumeKeyCore() = default;

    // Controller fields.
    virtual AppLanguage language() const = 0;
    virtual bool isOn() const = 0;
    virtual bool isBypassed() const = 0;
    virtual ABSlot activeSlot() const = 0;
    virtual bool isMicLocked() const = 0;
    virtual MicLockStatus micLockStatus() const = 0;
    virtual float masterVolume() const = 0;
    virtual bool masterMuted() const = 0;
    virtual bool canControlMasterVolume() const = 0;
    virtual bool canHardwareControlMasterVolume() const = 0;
    virtual bool volumeKeyInterceptEnabled() const = 0;
    virtual bool replaceNativeVolumeHUD() const = 0;
    virtual bool isSoftwareMasterVolumeActive() const = 0;

    // Controller operations.
    virtual void setEnabled(bool enabled) = 0;
    virtual void setBypass(bool bypassed) = 0;
    virtual void switchABSlot(ABSlot slot) = 0;
    virtual std::optional<std::string> toggleFocusBubbleForFrontmostApp() = 0;
    virtual void setMasterVolume(float level) = 0;
    virtual void toggleMasterMute() = 0;
    virtual void setHotKeyRegistrationErrors(const std::map<HotKeyAction, int32_t>& errors) = 0;
    virtual void setVolumeKeyTapState(bool active, bool failed) = 0;
    virtual void refreshAccessibilityTrust() = 0;
    /// The microphone-lock manager's state and its switch.
    virtual bool micLockManagerIsLocked() const = 0;
    virtual void micLockManagerSetLocked(bool locked) = 0;

    // The shell.
    /// The UI-helper supervisor's sendOpen.
    virtual void sendOpen(CoreToUIMessage message) = 0;
    /// The application delegate's mixer toggle.
    virtual void showMixer(bool toggleIfVisible) = 0;
    /// The volume display as the menu-bar scroll handler builds it, from the current state.
    virtual CoreToUIMessage::ShowHUDVolume makeVolumeDisplay() const = 0;
    /// The Accessibility trust, without a prompt.
    virtual bool isAccessibilityTrusted() const = 0;
    /// The alignment feedback of a volume reaching an end; a no-op where there is none.
    virtual void performAlignmentHaptic() = 0;
};

} // namespace tavrix
