#include "Tavrix/Engine/RoutePipeline.hpp"

#include "Tavrix/DSP/DSPProcessor.hpp"

namespace tavrix {

namespace {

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

void RoutePipeline::resetToIdle() {
    aggID = coreaudio::noObject;
    tapIDs.clear();
    tapAppKeys.clear();
    tapBufferCounts.clear();
    tapUUIDs.clear();
    tapProcessSets.clear();
    inputBufferOffset = 0;
    driftTapCount = 0;
    isStarting = false;
    isHotUpdating = false;
    needsReconcileAfterHotUpdate = false;
    needsReconcileAfterStart = false;
    pendingTapAppKeys.reset();
    if (dsp) dsp->setSoftStandbyWakeArmed(false);
}

} // namespace tavrix
