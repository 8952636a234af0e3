#pragma once
// Everything the URL-command intake reads from and asks of the rest of the core: the core
// controller's state and operations, the microphone-lock manager, the application delegate's
// window requests and hot-key actions, and the UI supervisor's `sendOpen`. The program's
// delegate implements it over the real objects; tests record the calls.
//
// Main thread only.

#include "TavrixShared/Model/NamedPreset.hpp"
#include "TavrixShared/Model/HotKeyAction.hpp"
#include "TavrixShared/Policies/MicLockStatus.hpp"
#include "TavrixShared/Protocol/CoreToUIMessage.hpp"
#include "TavrixShared/Protocol/LoginItemStatus.hpp"
#include "TavrixShared/Localization/AppLanguage.hpp"

#include <optional>
#include <string_view>

namespace tavrix {

class URLCommandActions {
public:
    virtual ~URLCommandActions() = default;

    // The core controller's fields.
    virtual bool allowExternalURLAutomation() const = 0;
    virtual AppLanguage language() const = 0;
    virtual bool isOn() const = 0;
    virtual bool isBypassed() const = 0;
    virtual bool loudnessEnabled() const = 0;
    virtual bool isMicLocked() const = 0;
    virtual MicLockStatus micLockStatus() const = 0;

    // The core controller's operations.
    /// The preset selected as a user selection would select it; none when nothing matched.
    virtual std::optional<NamedPreset> selectPresetNamed(std::string_view query) = 0;
    virtual void setEnabled(bool enabled) = 0;
    virtual void setBypass(bool bypassed) = 0;
    virtual void toggleLoudness() = 0;
    virtual LoginItemStatus refreshLoginItemStatus(bool notify) = 0;

    // The microphone-lock manager, whose state change updates `isMicLocked` and
    // `micLockStatus` before `setLocked` returns.
    virtual bool micLockManagerIsLocked() const = 0;
    virtual MicLockStatus micLockManagerSetLocked(bool locked) = 0;

    // The application delegate.
    virtual void showMixer(bool toggleIfVisible) = 0;
    virtual void showEQ(bool toggleIfVisible) = 0;
    /// The hot-key action table, toasts included.
    virtual void handleHotKeyAction(HotKeyAction action) = 0;

    // The UI supervisor: delivers, starting the UI program when needed.
    virtual void sendOpen(CoreToUIMessage message) = 0;
};

} // namespace tavrix
