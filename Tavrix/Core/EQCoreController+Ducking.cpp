/*
 * Derives the ducking state from the applications currently using audio input and hands it to the
 * mixer through pushMixerState. evaluateAutoDucking is the entry point after an input, switch or
 * microphone-lock change; it starts or ends ducking at once, or leaves the end to a delayed
 * restoreAutoDucking. The pending work item, the active flag and the exempt keys describe one
 * state and must change together.
 */
#include "Tavrix/Core/EQCoreController.hpp"

#include <cmath>

namespace tavrix {

namespace {

constexpr double duckRestoreDelay = 1.5;

void cancelAndClear(dispatch::WorkItem& item) {
    if (item) item.cancel();
    item = {};
}

} // namespace

void EQCoreController::evaluateAutoDucking() {
    if (!autoDuckingEnabled || !isOn || !mixerEnabled || isMicLocked) {
        cancelAndClear(duckRestoreWorkItem);
        if (!isAutoDuckingActive && duckingExemptKeys.empty()) return;
        isAutoDuckingActive = false;
        duckingExemptKeys.clear();
    } else if (activeInputApps.empty()) {
        // The lowering outlasts the call by a moment, so a quick redial does not lift it.
        if (!isAutoDuckingActive || duckRestoreWorkItem) return;
        dispatch::WorkItem item([weak = weak_from_this()] {
            if (auto self = weak.lock()) self->restoreAutoDucking();
        });
        duckRestoreWorkItem = item;
        dispatch::Queue::main().asyncAfter(duckRestoreDelay, item);
        return;
    } else {
        // Input that returns 1 second after it stopped is still inside the 1.5 second delay and
        // cancels the restore; with the same keys the check below then returns without a redundant
        // push.
        cancelAndClear(duckRestoreWorkItem);
        std::set<std::string> keys;
        for (const auto& app : activeInputApps) keys.insert(app.appKey);
        if (isAutoDuckingActive && keys == duckingExemptKeys) return;
        duckingExemptKeys = std::move(keys);
        isAutoDuckingActive = true;
    }
    pushMixerState(isPopoverOpen);
    notifyStateChange();
}

void EQCoreController::restoreAutoDucking() {
    // Emptied first, because evaluateAutoDucking takes a non-empty item to mean a restore is still
    // pending and would schedule no other.
    duckRestoreWorkItem = {};
    if (!activeInputApps.empty() && autoDuckingEnabled && !isMicLocked) return;
    isAutoDuckingActive = false;
    duckingExemptKeys.clear();
    pushMixerState(isPopoverOpen);
    notifyStateChange();
}

void EQCoreController::toggleAutoDucking() {
    autoDuckingEnabled = !autoDuckingEnabled;
    evaluateAutoDucking();
    scheduleMixerSave();
    notifyStateChange();
}

void EQCoreController::toggleWarmDucking() {
    warmDuckingEnabled = !warmDuckingEnabled;
    pushMixerState(isPopoverOpen);
    scheduleMixerSave();
    notifyStateChange();
}

void EQCoreController::setDuckingDepthDB(double depthDB) {
    // NaN or infinity becomes 12, and 30 clamps to 24; a change of at most 0.05 is then dropped
    // without push or save.
    const double depth = std::isfinite(depthDB) ? std::clamp(depthDB, 3.0, 24.0) : 12.0;
    if (std::fabs(depth - duckingDepthDB) <= 0.05) return;
    duckingDepthDB = depth;
    pushMixerState(isPopoverOpen);
    scheduleMixerSave();
    notifyStateChange();
}

} // namespace tavrix
