/*
 * Keeps the pipeline records in step with teardown. The resets only forget IDs and flags: they
 * destroy no tap or aggregate, so whoever owns those objects must deal with them separately. Both
 * resetToIdle methods clear the shared part through forgetLiveObjects, then what their own kind
 * adds; neither touches listeners, which a route drops through removeRouteListeners.
 */
#include "Tavrix/Engine/RoutePipeline.hpp"

#include "Tavrix/DSP/DSPProcessor.hpp"

namespace tavrix {

namespace {

// Tokens without an object are skipped, and the list is emptied even when a removal fails, so no
// removal is retried.
void removeAll(std::vector<AudioListenerToken>& tokens) {
    for (const auto& t : tokens)
        if (t.objectID != coreaudio::noObject) (void)t.remove();
    tokens.clear();
}

} // namespace

RoutePipeline::RoutePipeline(const AudioDeviceInfo& device) : deviceInfo(device) {
    targetUID = device.uid;
    targetDeviceID = device.id;
    isBluetoothOutput = device.isBluetooth;
}

void RoutePipeline::removeRouteListeners(bool keepDeviceListeners) {
    removeAll(healthListeners);
    if (!keepDeviceListeners) removeAll(deviceListeners);
    lastKnownTapFormats.clear();
    recentOverloadTimestamps.clear();
}

void PipelineRecord::forgetLiveObjects() {
    aggID = coreaudio::noObject;
    tapIDs.clear();
    tapAppKeys.clear();
    tapBufferCounts.clear();
    tapUUIDs.clear();
    tapProcessSets.clear();
    inputBufferOffset = 0;
    driftTapCount = 0;
    // A queued hot update's completion finds its token moved on and returns without clearing this.
    isHotUpdating = false;
    needsReconcileAfterHotUpdate = false;
    needsReconcileAfterStart = false;
    pendingTapAppKeys.reset();
}

void RoutePipeline::resetToIdle() {
    forgetLiveObjects();
    isStarting = false;
    // A default-constructed or new record has no processor yet, hence the null check.
    if (dsp) dsp->setSoftStandbyWakeArmed(false);
}

void MainPipeline::resetToIdle() {
    forgetLiveObjects();
    tapUsesMixdownFallback.clear();
    routedExcludeSet.clear();
    directExcludeSet.clear();
    slotTopologyGeneration = 0;
    tapMode = "none";
    inputFormatSummary = "\u2014";
    outputFormatSummary = "\u2014";
    supportsAutoStartStandby = false;
    needsRouteReconcileAfterPhaseB = false;
}

} // namespace tavrix
