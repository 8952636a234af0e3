// Keeping the microphone lock in force: element listeners that re-mute, the device-list,
// audio-service and wake hooks, and their teardown.

#include "Tavrix/Devices/MicLockManager.hpp"

#include "Platform/Dispatch/Queue.hpp"

#include <algorithm>
#include <limits>

namespace tavrix {

namespace ca = coreaudio;

namespace {
constexpr double kUptimeSlack = 1e-6;
} // namespace

// Turns a member step into a handler for the listener queue that hops to the main thread. Only a
// weak pointer travels along, and it is locked on the main thread, so a manager destroyed in the
// meantime makes the step a no-op. This needs the manager to be owned by a shared_ptr, or the weak
// pointer is empty from the start.
std::function<void()> MicLockManager::onMain(void (MicLockManager::*step)()) {
    return [weak = weak_from_this(), step] {
        dispatch::Queue::main().async([weak, step] {
            if (auto self = weak.lock()) ((*self).*step)();
        });
    };
}

// Works from trackedDeviceControls_, so that map must be filled first. It appends without looking
// for existing registrations, which is why engageLock calls removeEnforcementListeners beforehand.
void MicLockManager::installEnforcementListeners() {
    for (const auto& [deviceID, control] : trackedDeviceControls_) {
        for (const auto& c : control.controllableElements) {
            for (auto [selector, settable] : {std::pair{ca::selector::mute, c.muteSettable},
                                              std::pair{ca::selector::volumeScalar, c.volumeSettable}}) {
                // A control that cannot be set is not watched, since no write could correct it.
                if (!settable || !backend_->hasProperty(deviceID, selector, c.element)) continue;
                auto token = backend_->addElementListener(
                    deviceID, selector, c.element,
                    [weak = weak_from_this(), deviceID = deviceID, element = c.element] {
                        dispatch::Queue::main().async([weak, deviceID, element] {
                            if (auto self = weak.lock()) self->enforceElement(deviceID, element);
                        });
                    });
                // The device, selector and element are stored beside the token because removal
                // needs the same address again.
                if (token) enforcementRegistrations_.push_back({deviceID, selector, c.element, std::move(token)});
            }
        }
    }
}

// Replaces the stored token without removing an older registration, so callers make sure there is
// none. A failed registration leaves the token null, and the next engageLock tries again.
void MicLockManager::installHardwareDevicesListener() {
    hardwareDevicesToken_ =
        backend_->addSystemListener(ca::selector::devices, onMain(&MicLockManager::handleDeviceListChanged));
}

void MicLockManager::installServiceRestartedListener() {
    serviceRestartedToken_ =
        backend_->addSystemListener(ca::selector::serviceRestarted, onMain(&MicLockManager::handleServiceRestarted));
}

void MicLockManager::installWakeObserver() {
    if (!workspace_) return;
    wakeObserver_ = workspace_->addObserver(workspace::WorkspaceEvent::didWake, dispatch::Queue::main(),
                                            [weak = weak_from_this()](const workspace::WorkspaceNotification&) {
                                                if (auto self = weak.lock()) self->handleWake();
                                            });
}

// Checks one element after a change and writes the lock back if it was undone. Writes are limited
// in two ways: a minimum gap between them, bridged by one deferred check, and a cap on writes
// within a burst of violations.
void MicLockManager::enforceElement(std::uint32_t deviceID, std::uint32_t element) {
    // The second flag keeps a nested call from judging controls while this class is still in the
    // middle of writing them.
    if (!isLocked_ || isApplyingLock_) return;
    auto tracked = trackedDeviceControls_.find(deviceID);
    if (tracked == trackedDeviceControls_.end()) return;
    const TrackedDeviceControl& control = tracked->second;
    auto capability = std::find_if(control.controllableElements.begin(), control.controllableElements.end(),
                                   [&](const ElementCapability& c) { return c.element == element; });
    if (capability == control.controllableElements.end()) return;
    const ElementCapability c = *capability;
    const double now = uptimeProvider_();

    bool compliant = false;
    bool mutedButVolumeRaised = false;
    if (c.muteSettable) {
        // A failed read is an empty optional and compares unequal to 1, so it counts as a
        // violation and not as muted.
        compliant = backend_->readMute(deviceID, element) == std::uint32_t{1};
        if (compliant && c.volumeSettable) {
            const auto volume = backend_->readVolume(deviceID, element);
            // A muted element whose volume was raised is still a violation: lifting the mute later
            // would make it live at once.
            mutedButVolumeRaised = volume && *volume > volumeThreshold;
            compliant = !mutedButVolumeRaised;
        }
    } else {
        const auto volume = backend_->readVolume(deviceID, element);
        compliant = volume && *volume <= volumeThreshold;
    }
    // A compliant read is usually the echo of our own write; it leaves the burst as it is, or a
    // program that undoes every write would be re-muted without gap or cap.
    if (compliant) return;

    const EnforcementKey key{deviceID, element};
    constexpr double never = -std::numeric_limits<double>::infinity();
    // Minus infinity makes both time differences infinite for a new element, so its first
    // violation starts a fresh burst and passes the gap check.
    EnforcementCooldownState& state =
        enforcementCooldowns_.try_emplace(key, EnforcementCooldownState{never, never, 0, false}).first->second;
    const double elapsed = now - state.lastWriteUptime;
    // Quiet time is measured from the last violation, not from the last write. A program that
    // keeps undoing the lock therefore keeps the burst open, and the cap holds until it pauses for
    // burstReset.
    if (now - state.lastViolationUptime >= burstReset) {
        state.consecutiveRetries = 0;
        state.suppressedWarningLogged = false;
    }
    state.lastViolationUptime = now;
    // The count goes up with each write, so after retryLimit writes the next violation lands here.
    // It logs and refreshes the status once; later ones in the same burst return silently.
    if (state.consecutiveRetries >= retryLimit) {
        if (state.suppressedWarningLogged) return;
        state.suppressedWarningLogged = true;
        logger_("Warn: Mic Kill-Switch enforcement retry limit (" + std::to_string(retryLimit) + ") reached on '" +
                control.safeLabel + "' (el=" + std::to_string(element) +
                ") — halting loop and reporting status honestly");
        refreshStatus();
        return;
    }

    // The deferred check lands at the end of the gap; rounding of uptimes must not defer it again.
    if (elapsed < minimumWriteGap - kUptimeSlack) {
        // One pending check per element is enough, because it reads the hardware afresh when it
        // runs.
        if (deferredEnforcementWorkItems_.contains(key)) return;
        dispatch::WorkItem item([weak = weak_from_this(), key] {
            auto self = weak.lock();
            if (!self) return;
            // Erased before the check runs, or enforceElement would find the key and refuse to
            // schedule another deferral.
            self->deferredEnforcementWorkItems_.erase(key);
            self->enforceElement(key.deviceID, key.element);
        });
        // Kept in the map so that removeEnforcementListeners can cancel it before the elements are
        // probed again.
        deferredEnforcementWorkItems_.emplace(key, item);
        // Waits for what is left of the gap: a violation after 40% of it is checked again after
        // the other 60%, but not sooner than minimumDeferral.
        dispatch::Queue::main().asyncAfter(std::max(minimumWriteGap - elapsed, minimumDeferral), item);
        return;
    }

    state.lastWriteUptime = now;
    ++state.consecutiveRetries;
    isApplyingLock_ = true;
    // The mute still holds here, so verifyLock goes on counting the element as locked. Only the
    // volume is put back, without a log line or status refresh, though the write does count
    // towards the cap.
    if (mutedButVolumeRaised) {
        backend_->writeVolume(deviceID, element, 0.0f);
        isApplyingLock_ = false;
        return;
    }
    if (c.muteSettable) backend_->writeMute(deviceID, element, 1);
    if (c.volumeSettable) backend_->writeVolume(deviceID, element, 0.0f);
    isApplyingLock_ = false;
    logger_("Mic Kill-Switch blocked unmute attempt on '" + control.safeLabel + "' (el=" + std::to_string(element) +
            ")");
    refreshStatus();
}

// Reads all tracked elements again without writing to them, and notifies only when the result
// differs from the last status. Repeated violations with the same outcome therefore cause no
// stream of callbacks.
void MicLockManager::refreshStatus() {
    if (!isLocked_) return;
    StatusCounts counts;
    for (const auto& [deviceID, control] : trackedDeviceControls_)
        appendReport(counts, control.device, control.channelCount, control.controllableElements);
    MicLockStatus next{true, static_cast<std::int64_t>(trackedDeviceControls_.size()), counts.locked,
                       counts.uncontrollable, counts.reports};
    if (next == status_) return;
    status_ = std::move(next);
    notifyStateChanged();
}

void MicLockManager::handleDeviceListChanged() {
    // While unlocked, the device list is watched only for inputs that still wait for their saved
    // state.
    if (!isLocked_) {
        restoreReturningDevices();
        return;
    }
    std::set<std::uint32_t> ids;
    for (const auto& device : backend_->inputDevices()) ids.insert(device.id);
    // The list also changes when only an output comes or goes. The input ids are then the same,
    // and engaging again would rewrite the controls for nothing.
    if (ids == trackedInputDeviceIDs_) return;
    engageLock(true);
    notifyStateChanged();
}

// Drops all registrations and device ids from before the restart, then rebuilds them from what the
// service lists now. The system tokens have to be cleared first, because engageLock installs those
// listeners only where the token is null.
void MicLockManager::handleServiceRestarted() {
    cancelServiceRestartRetries();
    removeEnforcementListeners();
    removeHardwareDevicesListener();
    removeServiceRestartedListener();
    trackedDeviceControls_.clear();
    trackedInputDeviceIDs_.clear();
    if (!isLocked_) {
        // Inputs still waiting for their pre-lock state need the device list watched again.
        if (!savedStates_.empty()) {
            installHardwareDevicesListener();
            restoreReturningDevices();
        }
        return;
    }
    logger_("Mic Kill-Switch detected coreaudiod restart -> re-installing listeners and re-enforcing hardware lock");
    engageLock(true);
    notifyStateChanged();
    // The later passes pick up inputs that were not listed yet during the first one. Each checks
    // the lock again when it runs, since it may have been released in between.
    for (double delay : restartRetryDelays) {
        dispatch::WorkItem item([weak = weak_from_this()] {
            auto self = weak.lock();
            if (!self || !self->isLocked_) return;
            self->engageLock(true);
            self->notifyStateChanged();
        });
        serviceRestartRetryWorkItems_.push_back(item);
        dispatch::Queue::main().asyncAfter(delay, item);
    }
}

// Engages again in full instead of only reading the status, so controls that changed during sleep
// are written back and new inputs are included.
void MicLockManager::handleWake() {
    if (!isLocked_) return;
    logger_("Mic Kill-Switch re-verifying hardware lock after Mac wake");
    engageLock(true);
    notifyStateChanged();
}

// Clears what belongs to one round of enforcement: pending checks, write limits, registrations and
// known input ids. Engaging again therefore starts each element with a fresh retry count, and
// engageLock has to refill trackedInputDeviceIDs_ after this call.
void MicLockManager::removeEnforcementListeners() {
    for (auto& [key, item] : deferredEnforcementWorkItems_) item.cancel();
    deferredEnforcementWorkItems_.clear();
    enforcementCooldowns_.clear();
    for (const auto& r : enforcementRegistrations_)
        backend_->removeElementListener(r.deviceID, r.selector, r.element, *r.token);
    enforcementRegistrations_.clear();
    trackedInputDeviceIDs_.clear();
}

void MicLockManager::removeHardwareDevicesListener() {
    if (!hardwareDevicesToken_) return;
    backend_->removeSystemListener(ca::selector::devices, *hardwareDevicesToken_);
    // A null token marks the listener as absent, which makes a second removal harmless and lets
    // engageLock install it again.
    hardwareDevicesToken_.reset();
}

void MicLockManager::removeServiceRestartedListener() {
    if (!serviceRestartedToken_) return;
    backend_->removeSystemListener(ca::selector::serviceRestarted, *serviceRestartedToken_);
    serviceRestartedToken_.reset();
}

void MicLockManager::removeWakeObserver() {
    if (!wakeObserver_) return;
    if (workspace_) workspace_->removeObserver(*wakeObserver_);
    wakeObserver_.reset();
}

// Called first on a new service restart too, so retries from two restarts do not pile up.
void MicLockManager::cancelServiceRestartRetries() {
    for (const auto& item : serviceRestartRetryWorkItems_) item.cancel();
    serviceRestartRetryWorkItems_.clear();
}

} // namespace tavrix
