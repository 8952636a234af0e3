#pragma once
// Everything the status items read of the core and ask of it: the core controller's fields and
// operations they use, the UI supervisor's sends, and the application delegate's window and quit
// requests. The delegate implements it over its controller and supervisor. Main thread only.

#include "TavrixShared/Model/AudioDeviceInfo.hpp"
#include "TavrixShared/Model/CrossfeedMode.hpp"
#include "TavrixShared/Model/EQPreset.hpp"
#include "TavrixShared/Model/EngineState.hpp"
#include "TavrixShared/Model/NamedPreset.hpp"
#include "TavrixShared/Model/ToneTrim.hpp"
#include "TavrixShared/Policies/MicLockStatus.hpp"
#include "TavrixShared/Protocol/CoreToUIMessage.hpp"
#include "TavrixShared/Localization/AppLanguage.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tavrix {

class StatusItemsCore {
public:
    virtual ~StatusItemsCore() = default;

    // Controller fields.
    virtual AppLanguage language() const = 0;
    virtual bool isOn() const = 0;
    virtual bool isBypassed() const = 0;
    virtual bool mixerEnabled() const = 0;
    virtual bool isMicLocked() const = 0;
    virtual MicLockStatus micLockStatus() const = 0;
    virtual bool masterMuted() const = 0;
    virtual float masterVolume() const = 0;
    virtual bool canControlMasterVolume() const = 0;
    virtual EngineState engineState() const = 0;
    virtual std::string currentDeviceName() const = 0;
    virtual bool currentDeviceIsBT() const = 0;
    virtual bool currentDeviceIsHeadphones() const = 0;
    virtual bool showEQMenuIcon() const = 0;
    virtual bool menuBarScrollEnabled() const = 0;
    virtual bool menuBarScrollInverted() const = 0;
    virtual bool autoHeadphoneCrossfeed() const = 0;
    virtual std::vector<NamedPreset> presets() const = 0;
    virtual std::string activePresetID() const = 0;
    /// The live preset.
    virtual EQPreset preset() const = 0;
    virtual QuickEQOffset quickEQOffset() const = 0;
    virtual std::vector<AudioDeviceInfo> outputDevices() const = 0;
    virtual uint32_t defaultOutputDeviceID() const = 0;
    // Controller derived values.
    virtual bool isDuckingActive() const = 0;
    virtual bool isSoftwareMasterVolumeActive() const = 0;
    virtual double currentLoudnessAmount() const = 0;

    // Controller operations.
    virtual void setEnabled(bool on) = 0;
    virtual void setBypass(bool bypassed) = 0;
    virtual void setMixerEnabled(bool enabled) = 0;
    virtual void setMasterVolume(float level) = 0;
    virtual void toggleMasterMute() = 0;
    /// With the flags of a user's choice.
    virtual void selectPreset(const std::string& id) = 0;
    virtual void setCrossfeed(CrossfeedMode mode) = 0;
    virtual void toggleAutoHeadphoneCrossfeed() = 0;
    virtual void refreshLoginItemStatus(bool notify) = 0;
    virtual void refreshOutputDeviceState() = 0;
    /// Calls the controller's `onStateChange` callback.
    virtual void onStateChange() = 0;
    /// The controller's microphone lock manager.
    virtual bool micLockManagerIsLocked() const = 0;
    virtual void micLockManagerSetLocked(bool locked) = 0;

    // The system.
    /// Makes the device the system's default output and default system-sound output, in this order.
    virtual void setSystemDefaultOutputDevice(uint32_t deviceID) = 0;
    virtual void performAlignmentHaptic() = 0;

    // UI supervisor.
    virtual void send(CoreToUIMessage message) = 0;
    virtual void sendOpen(CoreToUIMessage message) = 0;
    virtual void prewarm() = 0;

    // Application delegate.
    /// `anchor`: where the mixer item sits, when known.
    virtual void showMixer(bool toggleIfVisible, std::optional<IPCAnchorRect> anchor) = 0;
    virtual void showEQ(bool toggleIfVisible) = 0;
    virtual void terminate() = 0;
};

} // namespace tavrix
