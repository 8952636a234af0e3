// The controller's hardware listeners: the master volume of the default output, the device
// list, the default input and the audio-service restart; the output-device change with its
// automatic preset, and the guard that keeps the default input off Bluetooth microphones.
// Listener blocks run on the listener queue and only hop to the main queue.

#include "Tavrix/Core/EQCoreController.hpp"

#include "Tavrix/Devices/AudioDeviceEnumeration.hpp"
#include "Tavrix/Devices/AudioObjectProperties.hpp"
#include "Tavrix/Devices/NominalSampleRate.hpp"
#include "Tavrix/Devices/OutputVolume.hpp"
#include "Tavrix/Engine/ProcessTapEngine.hpp"
#include "Platform/Dispatch/Clock.hpp"
#include "TavrixShared/Presets/DeviceProfileMatcher.hpp"
#include "TavrixShared/Protocol/SharedTelemetryRegion.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace tavrix {

namespace ca = coreaudio;

namespace {

struct VolumeListenerPair {
    ca::Selector selector;
    ca::Element element;
};

// The places where a device may show its volume or mute. Element 1 is the first channel, for
// devices without a main volume; pairs a device lacks are skipped on installation.
constexpr std::array<VolumeListenerPair, 4> masterVolumePairs = {{
    {ca::selector::virtualMainVolume, ca::mainElement},
    {ca::selector::mute, ca::mainElement},
    {ca::selector::volumeScalar, ca::mainElement},
    {ca::selector::volumeScalar, 1},
}};

// All counted from the same moment, so the guard looks again 0.45, 1.35 and 2.6 seconds after it
// was asked to.
constexpr std::array<double, 3> delayedInputEnforceDelays = {0.45, 1.35, 2.6};
// Chained, unlike the delays above: each wait starts when the previous step has run, which puts
// the steps at about 0.35, 1.25 and 3.05 seconds.
constexpr std::array<double, 3> serviceRestartFollowUpDelays = {0.35, 0.9, 1.8};
constexpr double deviceListDebounce = 0.08;

ca::PropertyAddress systemAddress(ca::Selector selector) {
    return {selector, ca::scope::global, ca::mainElement};
}

std::optional<AudioDeviceInfo> systemDefaultDevice(ca::Selector selector) {
    const auto id = systemObjectUInt32(selector);
    if (!id) return std::nullopt;
    return makeAudioDeviceInfo(*id);
}

void setSystemDefaultInput(std::uint32_t deviceID) {
    (void)setAudioObjectUInt32(ca::systemObject, ca::selector::defaultInputDevice, ca::scope::global, deviceID);
}

// Accepts an empty item. Clearing the handle as well lets a later check or cancel see that nothing
// is pending.
void cancelAndClear(dispatch::WorkItem& item) {
    if (item) item.cancel();
    item = {};
}

} // namespace

// The weak pointer is locked only on the main queue, so the listener queue never holds the
// controller alive or runs its destructor. The handler is copied into each hop because the block
// can fire many times.
ca::ListenerBlock EQCoreController::mainHopListenerBlock(std::function<void(EQCoreController&)> onMain) {
    return ca::makeListenerBlock(
        [weak = weak_from_this(), onMain = std::move(onMain)](std::uint32_t, const ca::PropertyAddress*) {
            dispatch::Queue::main().async([weak, onMain] {
                if (auto self = weak.lock()) onMain(*self);
            });
        });
}

void EQCoreController::installMasterVolumeListeners(ca::AudioObjectID deviceID) {
    // All tokens belong to one device, so the first speaks for the rest. If nothing could be
    // installed the list is empty, and the next call tries again.
    if (!masterVolListeners.empty() && masterVolListeners.front().objectID == deviceID) return;
    removeMasterVolumeListeners();
    for (const auto& pair : masterVolumePairs) {
        if (!audioObjectHasProperty(deviceID, pair.selector, ca::scope::output, pair.element)) continue;
        auto token = AudioListenerToken::add(
            deviceID, {pair.selector, ca::scope::output, pair.element}, env_.halEventQueue,
            mainHopListenerBlock([deviceID](EQCoreController& c) { c.handleMasterVolumeChange(deviceID); }));
        if (token) masterVolListeners.push_back(std::move(*token));
    }
}

void EQCoreController::removeMasterVolumeListeners() {
    // A pending recheck belongs to the device being left, so it goes together with the listeners.
    cancelAndClear(masterVolumeEchoRecheckWorkItem);
    for (const auto& token : masterVolListeners)
        if (token.objectID != ca::noObject) (void)token.remove();
    masterVolListeners.clear();
}

// A notification may reach the main queue after the default output has moved on, hence the
// comparison with the device it was registered for. One that comes within the echo window after
// our own write is taken for the echo of that write and is not applied at once.
void EQCoreController::handleMasterVolumeChange(ca::AudioObjectID deviceID) {
    if (defaultOutputDeviceID != deviceID || isSoftwareMasterVolumeActive()) return;
    if (dispatch::uptime() - lastMasterVolumeWriteUptime <= masterVolumeEchoWindow) {
        // The device may also have been put back by someone else meanwhile: look once more
        // when the window has closed, or the shown volume stays wrong until the next change.
        scheduleMasterVolumeEchoRecheck(deviceID);
        return;
    }
    applyMasterVolumeReading(readOutputVolume(deviceID));
}

void EQCoreController::scheduleMasterVolumeEchoRecheck(ca::AudioObjectID deviceID) {
    cancelAndClear(masterVolumeEchoRecheckWorkItem);
    // The time left until the window closes. With a window of 0.5 s, a write at uptime 100.0 and a
    // notification at 100.2 would give a delay of 0.3 s. Calling again replaces the pending item,
    // so at most one recheck waits.
    const double delay = lastMasterVolumeWriteUptime + masterVolumeEchoWindow - dispatch::uptime();
    masterVolumeEchoRecheckWorkItem = dispatch::WorkItem([weak = weak_from_this(), deviceID] {
        auto self = weak.lock();
        if (!self) return;
        // The item is running now; emptying the handle first keeps a rescheduling below from
        // cancelling the item it is called from.
        self->masterVolumeEchoRecheckWorkItem = {};
        if (self->defaultOutputDeviceID != deviceID || self->isSoftwareMasterVolumeActive()) return;
        // A newer write of ours moved the window on (the margin absorbs the rounding of the
        // delay, which must not bring this item back at the same moment).
        if (self->lastMasterVolumeWriteUptime + masterVolumeEchoWindow - dispatch::uptime() > 0.001) {
            self->scheduleMasterVolumeEchoRecheck(deviceID);
            return;
        }
        // A plain echo reads back the values already shown, and then neither the DSP state nor the
        // observers are bothered.
        const OutputVolumeReading reading = readOutputVolume(deviceID);
        if (reading.volume != self->masterVolume || reading.isMuted != self->masterMuted)
            self->applyMasterVolumeReading(reading);
    });
    dispatch::Queue::main().asyncAfter(delay, masterVolumeEchoRecheckWorkItem);
}

void EQCoreController::applyMasterVolumeReading(const OutputVolumeReading& reading) {
    masterVolume = reading.volume;
    masterMuted = reading.isMuted;
    if (loudnessEnabled) pushDSPState();
    notifyStateChange();
}

void EQCoreController::handleOutputDeviceChanged(const AudioDeviceInfo& device) {
    // Takes the current fields as the previous device, so it is right only while they have not yet
    // been moved to the new one.
    handleOutputDeviceChanged(device, currentDeviceUID, currentDeviceIsHeadphones);
}

void EQCoreController::handleOutputDeviceChanged(const AudioDeviceInfo& device, const std::string& previousUID,
                                                 bool previousIsHeadphones) {
    // The engine also reports the output it already had, when processing is first switched on;
    // loading chose that device's preset, and a preset picked since must not be taken back.
    const bool sameDevice = device.uid == previousUID && device.isHeadphones == previousIsHeadphones;
    // previousUID may refer to currentDeviceUID itself, as the shorter overload passes it. Both
    // comparisons therefore have to come before the assignment below, after which the old and new
    // identifiers would look equal.
    if (device.uid != previousUID) manualBTInputOverrideUID.reset();
    currentDeviceUID = defaultOutputDeviceUID = device.uid;
    defaultOutputDeviceID = device.id;
    currentDeviceName = device.name;
    currentDeviceIsBT = device.isBluetooth;
    currentDeviceIsHeadphones = device.isHeadphones;
    // With no usable rate the last known one stays in force, so the curve calculations never get a
    // zero.
    if (const auto rate = nominalSampleRate(device.id); rate && *rate > 0) {
        currentSampleRate = *rate;
        if (sharedTelemetry) sharedTelemetry->setSampleRate(*rate);
    }
    refreshOutputDeviceState();
    pushDSPState();
    enforceInputRouting(true);

    if (autoDeviceProfiles && !sameDevice) {
        // Looked up before resolving, because the matcher gets the map itself and may add the
        // entry this test is about.
        const bool hadMapping = devicePresetMap.count(device.uid) != 0;
        const std::string base = DeviceProfileMatcher::resolvePresetID(device, presets, devicePresetMap, true,
                                                                       appSceneMachine.deviceBasePresetID());
        // The new base is recorded even when no switch follows. While a scene is active its preset
        // stays selected, and only the base underneath it changes.
        const bool sceneActive = appSceneMachine.updateDeviceBasePresetID(base);
        if (sceneActive || base == activePresetID) {
            // The matcher may have recorded a mapping for a device seen for the first time.
            if (!hadMapping) savePresetLibrary(false);
        } else {
            log("Auto-profile switch '" + device.name + "' -> preset '" + base + "'");
            selectPreset(base, false, /*activate=*/false, /*recordUndo=*/false, /*isAutomatic=*/true);
        }
    }
    notifyStateChange();
}

void EQCoreController::selectInputDevice(std::uint32_t deviceID) {
    // Ids are renumbered after an audio-service restart: only an input listed now is taken.
    const auto inputs = enumerateAudioDevices(ca::scope::input);
    const auto info = std::find_if(inputs.begin(), inputs.end(), [&](const AudioDeviceInfo& d) { return d.id == deviceID; });
    if (info == inputs.end()) return;
    // A Bluetooth choice becomes an override tied to that microphone; without it the guard would
    // undo the choice on the next default-input notification. Any other choice drops the override
    // and is stored for the current output device, where the guard later looks for a replacement.
    if (info->isBluetooth) {
        manualBTInputOverrideUID = info->uid;
    } else {
        manualBTInputOverrideUID.reset();
        if (!currentDeviceUID.empty()) {
            deviceInputMap[currentDeviceUID] = info->uid;
            scheduleMixerSave();
        }
    }
    setSystemDefaultInput(deviceID);
    defaultInputDeviceID = deviceID;
    notifyStateChange();
}

void EQCoreController::toggleKeepBuiltInMicForBT() {
    keepBuiltInMicForBT = !keepBuiltInMicForBT;
    // Forgotten in both directions, so that switching the guard on also applies to a Bluetooth
    // microphone picked by hand earlier.
    manualBTInputOverrideUID.reset();
    scheduleMixerSave();
    if (keepBuiltInMicForBT) enforceInputRouting(true);
    notifyStateChange();
}

// Replaces a Bluetooth default input while the guard is on. Both defaults are read from the system
// and not from the fields, which may lag behind a switch in progress; currentDeviceIsBT only
// stands in when the output cannot be read. With scheduleFollowUps set, a series of later passes
// is queued as well.
void EQCoreController::enforceInputRouting(bool scheduleFollowUps) {
    if (!keepBuiltInMicForBT) return;
    const std::optional<AudioDeviceInfo> out = systemDefaultDevice(ca::selector::defaultOutputDevice);
    const bool outIsBT = out ? out->isBluetooth : currentDeviceIsBT;
    const std::optional<AudioDeviceInfo> in = systemDefaultDevice(ca::selector::defaultInputDevice);

    if (in && (in->isBluetooth || outIsBT)) {
        // The override holds only for the microphone it names; another Bluetooth input is still
        // replaced. Returning here also skips the follow-ups.
        if (manualBTInputOverrideUID && *manualBTInputOverrideUID == in->uid) return;
        std::optional<AudioDeviceInfo> target;
        // The microphone stored for this output wins if it is listed and not Bluetooth, then the
        // built-in one. If the stored one is unplugged, for example, the built-in one is taken.
        // When only the output is Bluetooth, no target is chosen and the input stays as it is.
        if (in->isBluetooth) {
            if (out) {
                if (const auto mapped = deviceInputMap.find(out->uid); mapped != deviceInputMap.end()) {
                    const auto listed = std::find_if(inputDevices.begin(), inputDevices.end(), [&](const AudioDeviceInfo& d) {
                        return d.uid == mapped->second && !d.isBluetooth;
                    });
                    if (listed != inputDevices.end()) target = *listed;
                }
            }
            if (!target) target = builtInMicrophoneDevice(inputDevices);
        }
        if (target && target->id != in->id) {
            setSystemDefaultInput(target->id);
            defaultInputDeviceID = target->id;
            log("Input guard: '" + in->name + "' -> '" + target->name + "'");
            notifyStateChange();
        }
    }

    // A Bluetooth output alone is reason enough to look again, since the default input may still
    // move to its microphone after this pass.
    if (!scheduleFollowUps || !keepBuiltInMicForBT || !(outIsBT || (in && in->isBluetooth))) return;
    // A new request replaces the earlier series, so repeated device events do not pile up passes.
    cancelDelayedInputEnforcement();
    for (const double delay : delayedInputEnforceDelays) {
        dispatch::WorkItem item([weak = weak_from_this()] {
            auto self = weak.lock();
            if (!self) return;
            // The device list may have changed since the series was queued, and the target is
            // searched in this list.
            self->inputDevices = enumerateAudioDevices(ca::scope::input);
            // False, or each pass would queue three more and the series would never end.
            self->enforceInputRouting(false);
        });
        delayedInputEnforceWorkItems.push_back(item);
        dispatch::Queue::main().asyncAfter(delay, item);
    }
}

void EQCoreController::cancelDelayedInputEnforcement() {
    for (const auto& item : delayedInputEnforceWorkItems) item.cancel();
    delayedInputEnforceWorkItems.clear();
}

// Fills only the empty fields, so it can be called repeatedly: listeners that are in place stay,
// and ones that failed to register get another try.
void EQCoreController::installDeviceListeners() {
    if (!devicesListener)
        devicesListener =
            AudioListenerToken::add(ca::systemObject, systemAddress(ca::selector::devices), env_.halEventQueue,
                                    mainHopListenerBlock([](EQCoreController& c) { c.scheduleDeviceListRefresh(); }));
    if (!defaultInListener)
        defaultInListener =
            AudioListenerToken::add(ca::systemObject, systemAddress(ca::selector::defaultInputDevice), env_.halEventQueue,
                                    mainHopListenerBlock([](EQCoreController& c) { c.handleDefaultInputChanged(); }));
    if (!serviceRestartedListener) {
        // The own-process object is forgotten on the listener queue already, so that nothing
        // queued before the hop takes a renumbered object for our own.
        serviceRestartedListener = AudioListenerToken::add(
            ca::systemObject, systemAddress(ca::selector::serviceRestarted), env_.halEventQueue,
            ca::makeListenerBlock([weak = weak_from_this(), &cache = env_.selfProcessObjectIDCache](
                                      std::uint32_t, const ca::PropertyAddress*) {
                // The cache is captured by reference, so it has to live for as long as this block
                // can be called.
                cache.invalidate();
                dispatch::Queue::main().async([weak] {
                    if (auto self = weak.lock()) self->handleAudioServiceRestarted();
                });
            }));
    }
}

void EQCoreController::removeDeviceListeners() {
    // Pending work goes first, so that no refresh or restart follow-up queued earlier runs after
    // the listeners are gone.
    cancelAndClear(devicesDebounceWorkItem);
    cancelAndClear(serviceRestartRefreshWorkItem);
    for (auto* field : {&devicesListener, &defaultInListener, &serviceRestartedListener}) {
        if (*field) (void)(*field)->remove();
        // Cleared whatever the removal returned, because installDeviceListeners skips a field that
        // is still set.
        field->reset();
    }
    removeMasterVolumeListeners();
}

void EQCoreController::scheduleDeviceListRefresh() {
    // Each notification restarts the wait. Changes at 0, 0.05 and 0.10 s lead to a single refresh
    // at about 0.18 s.
    cancelAndClear(devicesDebounceWorkItem);
    devicesDebounceWorkItem = dispatch::WorkItem([weak = weak_from_this()] {
        if (auto self = weak.lock()) self->refreshAfterDeviceListChange();
    });
    dispatch::Queue::main().asyncAfter(deviceListDebounce, devicesDebounceWorkItem);
}

void EQCoreController::refreshAfterDeviceListChange() {
    devicesDebounceWorkItem = {};
    const std::string previousUID = currentDeviceUID;
    const bool previousIsHeadphones = currentDeviceIsHeadphones;
    refreshOutputDeviceState();
    const std::optional<AudioDeviceInfo> output = systemDefaultDevice(ca::selector::defaultOutputDevice);
    // While processing is on the engine reports output switches itself. The refresh has moved
    // the current device already, so the change is judged against the one before it.
    if (!isOn && output && output->uid != previousUID)
        handleOutputDeviceChanged(*output, previousUID, previousIsHeadphones);
    else enforceInputRouting(true);
    if (refreshAppsAndMixer()) notifyStateChange();
}

// Also hears the guard's own switches. By then the input is no longer Bluetooth, so
// enforceInputRouting finds no target and the exchange ends there.
void EQCoreController::handleDefaultInputChanged() {
    const std::uint32_t id = systemObjectUInt32(ca::selector::defaultInputDevice).value_or(0);
    defaultInputDeviceID = id;
    const bool listed =
        std::any_of(inputDevices.begin(), inputDevices.end(), [&](const AudioDeviceInfo& d) { return d.id == id; });
    // An id of 0 means there is no default input and is no reason to list the devices again; an
    // unknown id is, as the guard searches this list.
    if (inputDevices.empty() || (id != 0 && !listed)) inputDevices = enumerateAudioDevices(ca::scope::input);
    enforceInputRouting(false);
    notifyStateChange();
}

// The cached ids are dropped first, so the steps after it do not work with numbers from before the
// restart. The old listeners must then be removed before installing, because fields still set
// would be skipped.
void EQCoreController::handleAudioServiceRestarted() {
    log("CoreController: coreaudiod restarted -> re-installing hardware listeners & refreshing devices/volume");
    env_.selfProcessObjectIDCache.invalidate();
    engine->invalidateOutputDeviceCache();
    cancelAndClear(serviceRestartRefreshWorkItem);
    removeDeviceListeners();
    installDeviceListeners();
    refreshOutputDeviceState();
    enforceInputRouting(true);
    refreshAppsAndMixer();
    notifyStateChange();
    // Comes after removeDeviceListeners, which would cancel the item queued here.
    scheduleServiceRestartFollowUp(0);
}

// The first follow-up runs after every restart. The next ones run only while one of the three
// listeners is still missing, and after the last delay the retries stop.
void EQCoreController::scheduleServiceRestartFollowUp(std::size_t k) {
    if (k >= serviceRestartFollowUpDelays.size()) return;
    serviceRestartRefreshWorkItem = dispatch::WorkItem([weak = weak_from_this(), k] {
        auto self = weak.lock();
        if (!self) return;
        self->serviceRestartRefreshWorkItem = {};
        self->installDeviceListeners();
        self->refreshOutputDeviceState();
        self->enforceInputRouting(false);
        self->refreshAppsAndMixer();
        self->notifyStateChange();
        if (!self->devicesListener || !self->defaultInListener || !self->serviceRestartedListener)
            self->scheduleServiceRestartFollowUp(k + 1);
    });
    dispatch::Queue::main().asyncAfter(serviceRestartFollowUpDelays[k], serviceRestartRefreshWorkItem);
}

// The apps are refreshed first, so the mixer state and the scenes are worked out from the new
// list. The result tells a caller whether the app list changed.
bool EQCoreController::refreshAppsAndMixer() {
    const bool changed = refreshAudioApps();
    pushMixerState(isPopoverOpen);
    evaluateAutoAppScenes();
    return changed;
}

} // namespace tavrix
