/*
 * Turns calls made through the three shell interfaces into calls on the delegate, its controller
 * or its UI supervisor. Nothing is cached here: a getter reads the controller at the moment of the
 * call, so two reads made around a change can disagree. Commands go to the controller, window
 * requests to the delegate and messages to the supervisor, while the switch of the system's output
 * device is written straight to Core Audio. The delegate hands out its controller by dereferencing
 * a pointer, so the controller has to be built before any method that reaches for it runs.
 */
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

// Gathers the facts from the controller and hands them to the overload that takes a
// VolumeDisplayFacts, so this is no recursion. The values are matched by position, and the muted
// and software-volume flags are neighbouring bools: swapping them would still compile and give a
// wrong display. The eighth value tells whether processing is in effect: on without bypass gives
// true, on with bypass gives false, and off gives false either way.
CoreToUIMessage::ShowHUDVolume makeVolumeDisplay(const EQCoreController& core) {
    return makeVolumeDisplay(VolumeDisplayFacts{
        core.state().masterVolume, core.state().masterMuted, core.isSoftwareMasterVolumeActive(),
        core.state().currentDeviceName, core.state().currentDeviceIsBT, core.state().outputDevices,
        core.state().defaultOutputDeviceID, core.state().isOn && !core.state().isBypassed,
        core.state().language});
}

// URL intake.

bool DelegateURLActions::allowExternalURLAutomation() const {
    return d_.core().state().allowExternalURLAutomation;
}
AppLanguage DelegateURLActions::language() const {
    return d_.core().state().language;
}
// On and bypassed are separate flags and can both be true, so a caller that needs to know whether
// processing is in effect has to read both.
bool DelegateURLActions::isOn() const {
    return d_.core().state().isOn;
}
bool DelegateURLActions::isBypassed() const {
    return d_.core().state().isBypassed;
}
bool DelegateURLActions::loudnessEnabled() const {
    return d_.core().state().loudnessEnabled;
}
bool DelegateURLActions::isMicLocked() const {
    return d_.core().state().isMicLocked;
}
MicLockStatus DelegateURLActions::micLockStatus() const {
    return d_.core().state().micLockStatus;
}
// The characters behind the view are copied into a string before the controller sees them, so the
// caller's buffer need only last for this call. The controller's answer, an empty optional
// included, goes back unchanged.
std::optional<NamedPreset> DelegateURLActions::selectPresetNamed(std::string_view query) {
    return d_.core().selectPresetNamed(std::string(query));
}
void DelegateURLActions::setEnabled(bool enabled) { d_.core().setEnabled(enabled); }
void DelegateURLActions::setBypass(bool bypassed) { d_.core().setBypass(bypassed); }
void DelegateURLActions::toggleLoudness() { d_.core().toggleLoudness(); }
LoginItemStatus DelegateURLActions::refreshLoginItemStatus(bool notify) {
    return d_.core().refreshLoginItemStatus(notify);
}
// Asks the controller whether the lock is engaged instead of reading the isMicLocked field of its
// state. The two answers are obtained differently, so one is not a drop-in replacement for the
// other.
bool DelegateURLActions::micLockManagerIsLocked() const {
    return d_.core().micLockEngaged();
}
// The status returned is what setMicLocked gives for this very request, so the caller needs no
// second read through micLockStatus.
MicLockStatus DelegateURLActions::micLockManagerSetLocked(bool locked) {
    return d_.core().setMicLocked(locked);
}
// No anchor is passed, so the delegate falls back on its default argument, std::nullopt.
void DelegateURLActions::showMixer(bool toggleIfVisible) { d_.showMixer(toggleIfVisible); }
void DelegateURLActions::showEQ(bool toggleIfVisible) { d_.showEQ(toggleIfVisible); }
// Goes back to the delegate's own hot-key handler, so there is one place that decides what an
// action does.
void DelegateURLActions::handleHotKeyAction(HotKeyAction action) { d_.handleHotKeyAction(action); }
// The supervisor is made on first use, so this call may be what creates it. The message arrives by
// value and is moved on, which spares a second copy.
void DelegateURLActions::sendOpen(CoreToUIMessage message) { d_.uiHelper().sendOpen(std::move(message)); }

// Hot keys and volume keys.

AppLanguage DelegateKeysCore::language() const {
    return d_.core().state().language;
}
bool DelegateKeysCore::isOn() const {
    return d_.core().state().isOn;
}
bool DelegateKeysCore::isBypassed() const {
    return d_.core().state().isBypassed;
}
ABSlot DelegateKeysCore::activeSlot() const {
    return d_.core().state().activeSlot;
}
bool DelegateKeysCore::isMicLocked() const {
    return d_.core().state().isMicLocked;
}
MicLockStatus DelegateKeysCore::micLockStatus() const {
    return d_.core().state().micLockStatus;
}
float DelegateKeysCore::masterVolume() const {
    return d_.core().state().masterVolume;
}
bool DelegateKeysCore::masterMuted() const {
    return d_.core().state().masterMuted;
}
bool DelegateKeysCore::canControlMasterVolume() const {
    return d_.core().state().canControlMasterVolume;
}
bool DelegateKeysCore::canHardwareControlMasterVolume() const {
    return d_.core().state().canHardwareControlMasterVolume;
}
bool DelegateKeysCore::volumeKeyInterceptEnabled() const {
    return d_.core().state().volumeKeyInterceptEnabled;
}
bool DelegateKeysCore::replaceNativeVolumeHUD() const {
    return d_.core().state().replaceNativeVolumeHUD;
}
bool DelegateKeysCore::isSoftwareMasterVolumeActive() const { return d_.core().isSoftwareMasterVolumeActive(); }
void DelegateKeysCore::setEnabled(bool enabled) { d_.core().setEnabled(enabled); }
void DelegateKeysCore::setBypass(bool bypassed) { d_.core().setBypass(bypassed); }
void DelegateKeysCore::switchABSlot(ABSlot slot) { d_.core().switchABSlot(slot); }
// The optional string is the controller's own answer, passed on as it is; a caller has to allow
// for an empty one.
std::optional<std::string> DelegateKeysCore::toggleFocusBubbleForFrontmostApp() {
    return d_.core().toggleFocusBubbleForFrontmostApp();
}
void DelegateKeysCore::setMasterVolume(float level) { d_.core().setMasterVolume(level); }
void DelegateKeysCore::toggleMasterMute() { d_.core().toggleMasterMute(); }
// The map is handed over whole, an empty one included; nothing is merged with an earlier set here.
void DelegateKeysCore::setHotKeyRegistrationErrors(const std::map<HotKeyAction, int32_t>& errors) {
    d_.core().setHotKeyRegistrationErrors(errors);
}
// Two bools side by side, active first and failed second; the order has to match the controller's,
// since a swap would still compile.
void DelegateKeysCore::setVolumeKeyTapState(bool active, bool failed) {
    d_.core().setVolumeKeyTapState(active, failed);
}
void DelegateKeysCore::refreshAccessibilityTrust() { d_.core().refreshAccessibilityTrust(); }
bool DelegateKeysCore::micLockManagerIsLocked() const {
    return d_.core().micLockEngaged();
}
// The status that setMicLocked returns is dropped because this interface returns nothing;
// micLockStatus is the getter for it.
void DelegateKeysCore::micLockManagerSetLocked(bool locked) {
    d_.core().setMicLocked(locked);
}
void DelegateKeysCore::sendOpen(CoreToUIMessage message) { d_.uiHelper().sendOpen(std::move(message)); }
void DelegateKeysCore::showMixer(bool toggleIfVisible) { d_.showMixer(toggleIfVisible); }
CoreToUIMessage::ShowHUDVolume DelegateKeysCore::makeVolumeDisplay() const {
    // The namespace has to be spelled out: inside this class the plain name finds this member,
    // which takes no arguments, and the call would not compile.
    return tavrix::makeVolumeDisplay(d_.core());
}
// Reads the flag held in the controller's state and asks the system nothing itself;
// refreshAccessibilityTrust is the separate call for a refresh.
bool DelegateKeysCore::isAccessibilityTrusted() const {
    return d_.core().state().isAccessibilityTrustedForVolumeKeys;
}

// Status items.

AppLanguage DelegateStatusItemsCore::language() const {
    return d_.core().state().language;
}
bool DelegateStatusItemsCore::isOn() const {
    return d_.core().state().isOn;
}
bool DelegateStatusItemsCore::isBypassed() const {
    return d_.core().state().isBypassed;
}
bool DelegateStatusItemsCore::mixerEnabled() const {
    return d_.core().state().mixerEnabled;
}
bool DelegateStatusItemsCore::isMicLocked() const {
    return d_.core().state().isMicLocked;
}
MicLockStatus DelegateStatusItemsCore::micLockStatus() const {
    return d_.core().state().micLockStatus;
}
bool DelegateStatusItemsCore::masterMuted() const {
    return d_.core().state().masterMuted;
}
float DelegateStatusItemsCore::masterVolume() const {
    return d_.core().state().masterVolume;
}
bool DelegateStatusItemsCore::canControlMasterVolume() const {
    return d_.core().state().canControlMasterVolume;
}
EngineState DelegateStatusItemsCore::engineState() const {
    return d_.core().state().engineState;
}
std::string DelegateStatusItemsCore::currentDeviceName() const {
    return d_.core().state().currentDeviceName;
}
bool DelegateStatusItemsCore::currentDeviceIsBT() const {
    return d_.core().state().currentDeviceIsBT;
}
bool DelegateStatusItemsCore::currentDeviceIsHeadphones() const {
    return d_.core().state().currentDeviceIsHeadphones;
}
bool DelegateStatusItemsCore::showEQMenuIcon() const {
    return d_.core().state().showEQMenuIcon;
}
bool DelegateStatusItemsCore::menuBarScrollEnabled() const {
    return d_.core().state().menuBarScrollEnabled;
}
bool DelegateStatusItemsCore::menuBarScrollInverted() const {
    return d_.core().state().menuBarScrollInverted;
}
bool DelegateStatusItemsCore::autoHeadphoneCrossfeed() const {
    return d_.core().state().autoHeadphoneCrossfeed;
}
// Returns a copy of the whole list, so what the caller holds stays as it was when the controller's
// presets change later. Each call copies again, so a loop should fetch the list once.
std::vector<NamedPreset> DelegateStatusItemsCore::presets() const {
    return d_.core().state().presets;
}
std::string DelegateStatusItemsCore::activePresetID() const {
    return d_.core().state().activePresetID;
}
EQPreset DelegateStatusItemsCore::preset() const {
    return d_.core().state().preset;
}
QuickEQOffset DelegateStatusItemsCore::quickEQOffset() const {
    return d_.core().state().quickEQOffset;
}
// Also a copy, and a separate read from defaultOutputDeviceID: code that looks up the default
// device in this list has to cope with finding no match.
std::vector<AudioDeviceInfo> DelegateStatusItemsCore::outputDevices() const {
    return d_.core().state().outputDevices;
}
uint32_t DelegateStatusItemsCore::defaultOutputDeviceID() const {
    return d_.core().state().defaultOutputDeviceID;
}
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
// The second argument is fixed at true, so a selection made through this interface cannot ask the
// controller for the false case.
void DelegateStatusItemsCore::selectPreset(const std::string& id) { d_.core().selectPreset(id, true); }
void DelegateStatusItemsCore::setCrossfeed(CrossfeedMode mode) { d_.core().setCrossfeed(mode); }
void DelegateStatusItemsCore::toggleAutoHeadphoneCrossfeed() { d_.core().toggleAutoHeadphoneCrossfeed(); }
void DelegateStatusItemsCore::refreshLoginItemStatus(bool notify) { d_.core().refreshLoginItemStatus(notify); }
void DelegateStatusItemsCore::refreshOutputDeviceState() { d_.core().refreshOutputDeviceState(); }
// Despite its name, this is not where a change arrives: calling it makes the controller send out
// its change notice.
void DelegateStatusItemsCore::onStateChange() {
    d_.core().notifyStateChange();
}
bool DelegateStatusItemsCore::micLockManagerIsLocked() const {
    return d_.core().micLockEngaged();
}
void DelegateStatusItemsCore::micLockManagerSetLocked(bool locked) {
    d_.core().setMicLocked(locked);
}
// Core Audio keeps two defaults, one for ordinary playback and one for system sounds such as
// alerts. Both get the same device, since with only the first one written alerts could go on
// playing through the old device. The controller's state is not touched here;
// refreshOutputDeviceState is a separate call.
void DelegateStatusItemsCore::setSystemDefaultOutputDevice(uint32_t deviceID) {
    using namespace coreaudio;
    // The property belongs to the system object, not to the device: the device's ID is the value
    // being written.
    setAudioObjectUInt32(systemObject, selector::defaultOutputDevice, scope::global, deviceID);
    setAudioObjectUInt32(systemObject, selector::defaultSystemOutputDevice, scope::global, deviceID);
}
void DelegateStatusItemsCore::send(CoreToUIMessage message) { d_.uiHelper().send(std::move(message)); }
void DelegateStatusItemsCore::sendOpen(CoreToUIMessage message) { d_.uiHelper().sendOpen(std::move(message)); }
// Reaching the supervisor creates it if there is none yet, so a prewarm can come before any window
// has been asked for.
void DelegateStatusItemsCore::prewarm() { d_.uiHelper().prewarm(); }
// Passes the caller's anchor on, which the URL and key versions do not; an empty one reaches the
// delegate still empty.
void DelegateStatusItemsCore::showMixer(bool toggleIfVisible, std::optional<IPCAnchorRect> anchor) {
    d_.showMixer(toggleIfVisible, anchor);
}
void DelegateStatusItemsCore::showEQ(bool toggleIfVisible) { d_.showEQ(toggleIfVisible); }
// Only passes on a request: the quit sequence itself is the delegate's applicationWillTerminate,
// not this call.
void DelegateStatusItemsCore::terminate() { d_.requestTerminate(); }

} // namespace tavrix
