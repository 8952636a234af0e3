#include "Tavrix/Shell/AppDelegateSeams.hpp"

#include "Platform/CoreAudio/AudioTypes.hpp"
#include "Tavrix/Core/EQCoreController.hpp"
#include "Tavrix/Devices/AudioObjectProperties.hpp"
#include "Tavrix/Shell/AppDelegate.hpp"
#include "Tavrix/Shell/HotKeyActions.hpp"
#include "Tavrix/Shell/VolumeDisplay.hpp"
#include "TavrixShared/Services/AppIdentity.hpp"
#include "TavrixShared/Localization/L10n.hpp"

#include <algorithm>

namespace tavrix {

CoreToUIMessage::ShowHUDVolume makeVolumeDisplay(const EQCoreController& core) {
    return makeVolumeDisplay(VolumeDisplayFacts{core.masterVolume, core.masterMuted, core.isSoftwareMasterVolumeActive(),
                                                core.currentDeviceName, core.currentDeviceIsBT, core.outputDevices,
                                                core.defaultOutputDeviceID, core.isOn && !core.isBypassed,
                                                core.language});
}

// URL intake.

bool DelegateURLActions::allowExternalURLAutomation() const { return d_.core().allowExternalURLAutomation; }
AppLanguage DelegateURLActions::language() const { return d_.core().language; }
bool DelegateURLActions::isOn() const { return d_.core().isOn; }
bool DelegateURLActions::isBypassed() const { return d_.core().isBypassed; }
bool DelegateURLActions::loudnessEnabled() const { return d_.core().loudnessEnabled; }
bool DelegateURLActions::isMicLocked() const { return d_.core().isMicLocked; }
MicLockStatus DelegateURLActions::micLockStatus() const { return d_.core().micLockStatus; }
std::optional<NamedPreset> DelegateURLActions::selectPresetNamed(std::string_view query) {
    return d_.core().selectPresetNamed(std::string(query));
}
void DelegateURLActions::setEnabled(bool enabled) { d_.core().setEnabled(enabled); }
void DelegateURLActions::setBypass(bool bypassed) { d_.core().setBypass(bypassed); }
void DelegateURLActions::toggleLoudness() { d_.core().toggleLoudness(); }
LoginItemStatus DelegateURLActions::refreshLoginItemStatus(bool notify) {
    return d_.core().refreshLoginItemStatus(notify);
}
bool DelegateURLActions::micLockManagerIsLocked() const { return d_.core().micLockManager->isLocked(); }
MicLockStatus DelegateURLActions::micLockManagerSetLocked(bool locked) {
    return d_.core().micLockManager->setLocked(locked);
}
void DelegateURLActions::showMixer(bool toggleIfVisible) { d_.showMixer(toggleIfVisible); }
void DelegateURLActions::showEQ(bool toggleIfVisible) { d_.showEQ(toggleIfVisible); }
void DelegateURLActions::handleHotKeyAction(HotKeyAction action) { d_.handleHotKeyAction(action); }
void DelegateURLActions::sendOpen(CoreToUIMessage message) { d_.uiHelper().sendOpen(std::move(message)); }

// Hot keys and volume keys.

AppLanguage DelegateKeysCore::language() const { return d_.core().language; }
bool DelegateKeysCore::isOn() const { return d_.core().isOn; }
bool DelegateKeysCore::isBypassed() const { return d_.core().isBypassed; }
ABSlot DelegateKeysCore::activeSlot() const { return d_.core().activeSlot; }
bool DelegateKeysCore::isMicLocked() const { return d_.core().isMicLocked; }
MicLockStatus DelegateKeysCore::micLockStatus() const { return d_.core().micLockStatus; }
float DelegateKeysCore::masterVolume() const { return d_.core().masterVolume; }
bool DelegateKeysCore::masterMuted() const { return d_.core().masterMuted; }
bool DelegateKeysCore::canControlMasterVolume() const { return d_.core().canControlMasterVolume; }
bool DelegateKeysCore::canHardwareControlMasterVolume() const { return d_.core().canHardwareControlMasterVolume; }
bool DelegateKeysCore::volumeKeyInterceptEnabled() const { return d_.core().volumeKeyInterceptEnabled; }
bool DelegateKeysCore::replaceNativeVolumeHUD() const { return d_.core().replaceNativeVolumeHUD; }
bool DelegateKeysCore::isSoftwareMasterVolumeActive() const { return d_.core().isSoftwareMasterVolumeActive(); }
void DelegateKeysCore::setEnabled(bool enabled) { d_.core().setEnabled(enabled); }
void DelegateKeysCore::setBypass(bool bypassed) { d_.core().setBypass(bypassed); }
void DelegateKeysCore::switchABSlot(ABSlot slot) { d_.core().switchABSlot(slot); }
std::optional<std::string> DelegateKeysCore::toggleFocusBubbleForFrontmostApp() {
    return d_.core().toggleFocusBubbleForFrontmostApp();
}
void DelegateKeysCore::setMasterVolume(float level) { d_.core().setMasterVolume(level); }
void DelegateKeysCore::toggleMasterMute() { d_.core().toggleMasterMute(); }
void DelegateKeysCore::setHotKeyRegistrationErrors(const std::map<HotKeyAction, int32_t>& errors) {
    d_.core().setHotKeyRegistrationErrors(errors);
}
void DelegateKeysCore::setVolumeKeyTapState(bool active, bool failed) {
    d_.core().setVolumeKeyTapState(active, failed);
}
void DelegateKeysCore::refreshAccessibilityTrust() { d_.core().refreshAccessibilityTrust(); }
bool DelegateKeysCore::micLockManagerIsLocked() const { return d_.core().micLockManager->isLocked(); }
void DelegateKeysCore::micLockManagerSetLocked(bool locked) { d_.core().micLockManager->setLocked(locked); }
void DelegateKeysCore::sendOpen(CoreToUIMessage message) { d_.uiHelper().sendOpen(std::move(message)); }
void DelegateKeysCore::showMixer(bool toggleIfVisible) { d_.showMixer(toggleIfVisible); }
CoreToUIMessage::ShowHUDVolume DelegateKeysCore::makeVolumeDisplay() const {
    return tavrix::makeVolumeDisplay(d_.core());
}
bool DelegateKeysCore::isAccessibilityTrusted() const { return d_.core().isAccessibilityTrustedForVolumeKeys; }

// Status items.

AppLanguage DelegateStatusItemsCore::language() const { return d_.core().language; }
bool DelegateStatusItemsCore::isOn() const { return d_.core().isOn; }
bool DelegateStatusItemsCore::isBypassed() const { return d_.core().isBypassed; }
bool DelegateStatusItemsCore::mixerEnabled() const { return d_.core().mixerEnabled; }
bool DelegateStatusItemsCore::isMicLocked() const { return d_.core().isMicLocked; }
MicLockStatus DelegateStatusItemsCore::micLockStatus() const { return d_.core().micLockStatus; }
bool DelegateStatusItemsCore::masterMuted() const { return d_.core().masterMuted; }
float DelegateStatusItemsCore::masterVolume() const { return d_.core().masterVolume; }
bool DelegateStatusItemsCore::canControlMasterVolume() const { return d_.core().canControlMasterVolume; }
EngineState DelegateStatusItemsCore::engineState() const { return d_.core().engineState; }
std::string DelegateStatusItemsCore::currentDeviceName() const { return d_.core().currentDeviceName; }
bool DelegateStatusItemsCore::currentDeviceIsBT() const { return d_.core().currentDeviceIsBT; }
bool DelegateStatusItemsCore::currentDeviceIsHeadphones() const { return d_.core().currentDeviceIsHeadphones; }
bool DelegateStatusItemsCore::showEQMenuIcon() const { return d_.core().showEQMenuIcon; }
bool DelegateStatusItemsCore::menuBarScrollEnabled() const { return d_.core().menuBarScrollEnabled; }
bool DelegateStatusItemsCore::menuBarScrollInverted() const { return d_.core().menuBarScrollInverted; }
bool DelegateStatusItemsCore::autoHeadphoneCrossfeed() const { return d_.core().autoHeadphoneCrossfeed; }
std::vector<NamedPreset> DelegateStatusItemsCore::presets() const { return d_.core().presets; }
std::string DelegateStatusItemsCore::activePresetID() const { return d_.core().activePresetID; }
EQPreset DelegateStatusItemsCore::preset() const { return d_.core().preset; }
QuickEQOffset DelegateStatusItemsCore::quickEQOffset() const { return d_.core().quickEQOffset; }
std::vector<AudioDeviceInfo> DelegateStatusItemsCore::outputDevices() const { return d_.core().outputDevices; }
uint32_t DelegateStatusItemsCore::defaultOutputDeviceID() const { return d_.core().defaultOutputDeviceID; }
// The controller's focus-bubble test is the ducking test the items need, word for word.
bool DelegateStatusItemsCore::isDuckingActive() const { return d_.core().isFocusBubbleActive(); }
bool DelegateStatusItemsCore::isSoftwareMasterVolumeActive() const {
    return d_.core().isSoftwareMasterVolumeActive();
}
double DelegateStatusItemsCore::currentLoudnessAmount() const { return d_.core().currentLoudnessAmount(); }
void DelegateStatusItemsCore::setEnabled(bool on) { d_.core().setEnabled(on); }
void DelegateStatusItemsCore::setBypass(bool bypassed) { d_.core().setBypass(bypassed); }
void DelegateStatusItemsCore::setMixerEnabled(bool enabled) { d_.core().setMixerEnabled(enabled); }
void DelegateStatusItemsCore::setMasterVolume(float level) { d_.core().setMasterVolume(level); }
void DelegateStatusItemsCore::toggleMasterMute() { d_.core().toggleMasterMute(); }
void DelegateStatusItemsCore::selectPreset(const std::string& id) { d_.core().selectPreset(id, true); }
void DelegateStatusItemsCore::setCrossfeed(CrossfeedMode mode) { d_.core().setCrossfeed(mode); }
void DelegateStatusItemsCore::toggleAutoHeadphoneCrossfeed() { d_.core().toggleAutoHeadphoneCrossfeed(); }
void DelegateStatusItemsCore::refreshLoginItemStatus(bool notify) { d_.core().refreshLoginItemStatus(notify); }
void DelegateStatusItemsCore::refreshOutputDeviceState() { d_.core().refreshOutputDeviceState(); }
void DelegateStatusItemsCore::onStateChange() {
    if (d_.core().onStateChange) d_.core().onStateChange();
}
bool DelegateStatusItemsCore::micLockManagerIsLocked() const { return d_.core().micLockManager->isLocked(); }
void DelegateStatusItemsCore::micLockManagerSetLocked(bool locked) { d_.core().micLockManager->setLocked(locked); }
void DelegateStatusItemsCore::setSystemDefaultOutputDevice(uint32_t deviceID) {
    using namespace coreaudio;
    setAudioObjectUInt32(systemObject, selector::defaultOutputDevice, scope::global, deviceID);
    setAudioObjectUInt32(systemObject, selector::defaultSystemOutputDevice, scope::global, deviceID);
}
void DelegateStatusItemsCore::send(CoreToUIMessage message) { d_.uiHelper().send(std::move(message)); }
void DelegateStatusItemsCore::sendOpen(CoreToUIMessage message) { d_.uiHelper().sendOpen(std::move(message)); }
void DelegateStatusItemsCore::prewarm() { d_.uiHelper().prewarm(); }
void DelegateStatusItemsCore::showMixer(bool toggleIfVisible, std::optional<IPCAnchorRect> anchor) {
    d_.showMixer(toggleIfVisible, anchor);
}
void DelegateStatusItemsCore::showEQ(bool toggleIfVisible) { d_.showEQ(toggleIfVisible); }
void DelegateStatusItemsCore::terminate() { d_.requestTerminate(); }

} // namespace tavrix
