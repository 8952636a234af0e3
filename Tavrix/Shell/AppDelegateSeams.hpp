/*
 * Declares adapters that let the shell parts work against narrow interfaces instead of the
 * delegate's own type. The delegate holds one of each by value and builds it on itself, so an
 * adapter lives exactly as long as the delegate it refers to. Each adapter carries nothing but
 * that reference, which is why they can all be asked about the same controller without getting out
 * of step. A new question from a shell part needs a method in its interface, an override here and
 * a forwarding body beside the others.
 */
#pragma once
// The application delegate's side of the shell's three seams: the URL intake's actions, the
// hot-key and volume-key core and the status items' core, each over the delegate's controller,
// its microphone-lock manager and its UI supervisor. Main thread only.
//
// Where the controller has no operation for what a seam asks (the preset query of a URL, the
// focus toggle for the frontmost application, the volume display, the default-output switch,
// the diagnostics report), the least of it is built here, from the controller's fields and
// operations.

#include "Tavrix/Shell/HotKeyAndVolumeKeyCore.hpp"
#include "Tavrix/Shell/StatusItemsCore.hpp"
#include "Tavrix/Shell/URLCommandActions.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace tavrix {

// Declared, not included: the delegate's header includes this one because it holds the adapters by
// value, so including it back would make a cycle. A reference needs no full type, but calls
// through it do, which keeps the forwarding bodies in the source file.
class AppDelegate;
class EQCoreController;

namespace workspace {
class Workspace;
}

/// The volume display of the current master volume and output.
CoreToUIMessage::ShowHUDVolume makeVolumeDisplay(const EQCoreController& core);

// Serves commands that arrive as URLs. Some of its commands return a status where the key and
// status-item versions return nothing, so the result can be used directly by the caller.
class DelegateURLActions final : public URLCommandActions {
public:
    // Runs while the delegate is still being built: its adapters are declared before its
    // controller pointer, so that pointer is not set yet. Binding the reference is fine at that
    // point, but calling anything through it here would not be.
    explicit DelegateURLActions(AppDelegate& delegate) : d_(delegate) {}

    bool allowExternalURLAutomation() const override;
    AppLanguage language() const override;
    bool isOn() const override;
    bool isBypassed() const override;
    bool loudnessEnabled() const override;
    bool isMicLocked() const override;
    MicLockStatus micLockStatus() const override;
    std::optional<NamedPreset> selectPresetNamed(std::string_view query) override;
    void setEnabled(bool enabled) override;
    void setBypass(bool bypassed) override;
    void toggleLoudness() override;
    LoginItemStatus refreshLoginItemStatus(bool notify) override;
    bool micLockManagerIsLocked() const override;
    MicLockStatus micLockManagerSetLocked(bool locked) override;
    void showMixer(bool toggleIfVisible) override;
    void showEQ(bool toggleIfVisible) override;
    void handleHotKeyAction(HotKeyAction action) override;
    void sendOpen(CoreToUIMessage message) override;

private:
    // Not owned. A const method does not make the delegate const through this reference, so the
    // compiler will not stop a getter from changing the controller; keep the getters to plain
    // reads.
    AppDelegate& d_;
};

// Serves both the hot keys and the volume keys. Besides reading state and giving commands it
// carries reports back to the controller: which hot keys failed to register and how the volume-key
// tap is doing.
class DelegateKeysCore final : public HotKeyAndVolumeKeyCore {
public:
    explicit DelegateKeysCore(AppDelegate& delegate) : d_(delegate) {}

    AppLanguage language() const override;
    bool isOn() const override;
    bool isBypassed() const override;
    ABSlot activeSlot() const override;
    bool isMicLocked() const override;
    MicLockStatus micLockStatus() const override;
    float masterVolume() const override;
    bool masterMuted() const override;
    bool canControlMasterVolume() const override;
    bool canHardwareControlMasterVolume() const override;
    bool volumeKeyInterceptEnabled() const override;
    bool replaceNativeVolumeHUD() const override;
    bool isSoftwareMasterVolumeActive() const override;
    void setEnabled(bool enabled) override;
    void setBypass(bool bypassed) override;
    void switchABSlot(ABSlot slot) override;
    std::optional<std::string> toggleFocusBubbleForFrontmostApp() override;
    void setMasterVolume(float level) override;
    void toggleMasterMute() override;
    void setHotKeyRegistrationErrors(const std::map<HotKeyAction, int32_t>& errors) override;
    void setVolumeKeyTapState(bool active, bool failed) override;
    void refreshAccessibilityTrust() override;
    bool micLockManagerIsLocked() const override;
    void micLockManagerSetLocked(bool locked) override;
    void sendOpen(CoreToUIMessage message) override;
    void showMixer(bool toggleIfVisible) override;
    // Hides the free function of the same name inside this class, so the body has to call that one
    // by its qualified name.
    CoreToUIMessage::ShowHUDVolume makeVolumeDisplay() const override;
    bool isAccessibilityTrusted() const override;
    void performAlignmentHaptic() override {}

private:
    // Bound once and never reseated. The delegate forbids copying, so no copied delegate can end
    // up with an adapter that still points at the first one.
    AppDelegate& d_;
};

// Serves the status items, and is the widest of the adapters because it supplies device, preset
// and loudness details as well as commands. Lists and names are returned by value, so a caller can
// keep them while the controller moves on.
class DelegateStatusItemsCore final : public StatusItemsCore {
public:
    explicit DelegateStatusItemsCore(AppDelegate& delegate) : d_(delegate) {}

    AppLanguage language() const override;
    bool isOn() const override;
    bool isBypassed() const override;
    bool mixerEnabled() const override;
    bool isMicLocked() const override;
    MicLockStatus micLockStatus() const override;
    bool masterMuted() const override;
    float masterVolume() const override;
    bool canControlMasterVolume() const override;
    EngineState engineState() const override;
    std::string currentDeviceName() const override;
    bool currentDeviceIsBT() const override;
    bool currentDeviceIsHeadphones() const override;
    bool showEQMenuIcon() const override;
    bool menuBarScrollEnabled() const override;
    bool menuBarScrollInverted() const override;
    bool autoHeadphoneCrossfeed() const override;
    std::vector<NamedPreset> presets() const override;
    std::string activePresetID() const override;
    EQPreset preset() const override;
    QuickEQOffset quickEQOffset() const override;
    std::vector<AudioDeviceInfo> outputDevices() const override;
    uint32_t defaultOutputDeviceID() const override;
    bool isDuckingActive() const override;
    bool isSoftwareMasterVolumeActive() const override;
    double currentLoudnessAmount() const override;
    void setEnabled(bool on) override;
    void setBypass(bool bypassed) override;
    void setMixerEnabled(bool enabled) override;
    void setMasterVolume(float level) override;
    void toggleMasterMute() override;
    void selectPreset(const std::string& id) override;
    void setCrossfeed(CrossfeedMode mode) override;
    void toggleAutoHeadphoneCrossfeed() override;
    void refreshLoginItemStatus(bool notify) override;
    void refreshOutputDeviceState() override;
    void onStateChange() override;
    bool micLockManagerIsLocked() const override;
    void micLockManagerSetLocked(bool locked) override;
    // The one command here that bypasses the delegate and its controller and changes a setting of
    // the whole system, so other applications' sound is affected too.
    void setSystemDefaultOutputDevice(uint32_t deviceID) override;
    void performAlignmentHaptic() override {}
    void send(CoreToUIMessage message) override;
    void sendOpen(CoreToUIMessage message) override;
    void prewarm() override;
    void showMixer(bool toggleIfVisible, std::optional<IPCAnchorRect> anchor) override;
    void showEQ(bool toggleIfVisible) override;
    void terminate() override;

private:
    AppDelegate& d_;
};

} // namespace tavrix
