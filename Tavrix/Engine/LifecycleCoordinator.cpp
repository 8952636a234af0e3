/*
 * Cancels queued pipeline work by counting tokens upwards, and tears down the CoreAudio objects a
 * pipeline owns. A token is valid only while it equals the latest count, so taking a new one makes
 * the previous one stale without touching the job that holds it. The release functions share
 * destroyPipelineHandles and differ in what surrounds it: an ownership check, a fade-out, or the
 * removal of a route entry. The token functions take the lock; the handle functions take none and
 * rely on running on one queue.
 */
#include "Tavrix/Engine/LifecycleCoordinator.hpp"

#include "Tavrix/DSP/DSPProcessor.hpp"
#include "Tavrix/Devices/AudioObjectProperties.hpp"
#include "TavrixShared/Protocol/SharedTelemetryRegion.hpp"
#include "TavrixShared/Services/AppIdentity.hpp"

namespace tavrix {

namespace ca = coreaudio;

std::uint64_t LifecycleCoordinator::nextMainToken() {
    std::lock_guard hold(tokenLock_);
    // With the count at 4 this returns 5, and token 4 is stale from then on.
    return ++validMainToken_;
}

bool LifecycleCoordinator::isMainTokenValid(std::uint64_t token) const {
    std::lock_guard hold(tokenLock_);
    return !shuttingDown_ && token == validMainToken_;
}

std::uint64_t LifecycleCoordinator::nextRouteToken(const std::string& targetUID) {
    std::lock_guard hold(tokenLock_);
    // A target seen for the first time gets an entry at 0, so its first token is 1. Targets count
    // separately, so restarting one route leaves the tokens of the others valid.
    return ++validRouteTokens_[targetUID];
}

bool LifecycleCoordinator::isRouteTokenValid(const std::string& targetUID, std::uint64_t token) const {
    std::lock_guard hold(tokenLock_);
    if (shuttingDown_) return false;
    auto it = validRouteTokens_.find(targetUID);
    return it != validRouteTokens_.end() && it->second == token;
}

void LifecycleCoordinator::setShuttingDown(bool shuttingDown) {
    std::lock_guard hold(tokenLock_);
    shuttingDown_ = shuttingDown;
    if (!shuttingDown) return;
    // The increments outlast the flag. If token 5 is held when shutdown begins, the count becomes
    // 6, and 5 stays stale even after the flag is cleared again.
    ++validMainToken_;
    for (auto& [uid, token] : validRouteTokens_) ++token;
}

std::uint64_t LifecycleCoordinator::validMainToken() const {
    std::lock_guard hold(tokenLock_);
    return validMainToken_;
}

std::optional<std::uint64_t> LifecycleCoordinator::validRouteToken(const std::string& targetUID) const {
    std::lock_guard hold(tokenLock_);
    auto it = validRouteTokens_.find(targetUID);
    if (it == validRouteTokens_.end()) return std::nullopt;
    return it->second;
}

bool LifecycleCoordinator::isShuttingDown() const {
    std::lock_guard hold(tokenLock_);
    return shuttingDown_;
}

void destroyPipelineHandles(LivePipelineHandles& handles) {
    auto& hw = ca::audioHardware();
    if (handles.aggID != ca::noObject) {
        if (handles.ioProcID != 0) {
            // Stopped first, so no render call is in flight when the processor goes.
            (void)hw.stopDevice(handles.aggID, handles.ioProcID);
            (void)hw.destroyIOProcID(handles.aggID, handles.ioProcID);
            // The procedure and aggregate ids are zeroed, so a second call skips them. The tap ids
            // are not, so the caller must clear them or a second call would destroy the same ids
            // again.
            handles.ioProcID = 0;
        }
        (void)hw.destroyAggregateDevice(handles.aggID);
        handles.aggID = ca::noObject;
    }
    // Outside the aggregate check, so a pipeline that got no further than its taps is still
    // cleaned up.
    for (ca::AudioObjectID tap : handles.tapIDs)
        if (tap != ca::noObject) (void)hw.destroyProcessTap(tap);
}

namespace {

bool isOwnAggregate(ca::AudioObjectID aggregate) {
    if (aggregate == ca::noObject) return false;
    // A UID that can't be read counts as not ours.
    const auto uid = audioObjectString(aggregate, ca::selector::deviceUID, ca::scope::global);
    return uid && (uid->starts_with(AppIdentity::aggregateUIDPrefix) ||
                   uid->starts_with(AppIdentity::routeAggregateUIDPrefix));
}

void clearTapsAndProcessor(LivePipelineHandles& handles) {
    handles.tapIDs.clear();
    handles.dspRef.reset();
}

} // namespace

void destroyOwnedHandles(LivePipelineHandles& handles) {
    if (isOwnAggregate(handles.aggID)) {
        destroyPipelineHandles(handles);
    } else {
        handles.aggID = ca::noObject;
        handles.ioProcID = 0;
    }
    clearTapsAndProcessor(handles);
}

void releaseLivePipelineHandlesWithFadeOut(bool fadeOut, LivePipelineHandles& handles, std::uint32_t bufferFrames,
                                           double sampleRate) {
    // The fade has to come before the release, because it is heard only while the procedure still
    // renders.
    if (fadeOut && handles.aggID != ca::noObject && handles.ioProcID != 0 && handles.dspRef)
        handles.dspRef->fadeOutForRebuild(bufferFrames, sampleRate);
    destroyPipelineHandles(handles);
    clearTapsAndProcessor(handles);
}

void drainLifecycle(LifecycleCoordinator& coordinator, bool verifyOwnership, SharedTelemetryRegion* sharedTelemetry) {
    if (verifyOwnership) {
        destroyOwnedHandles(coordinator.mainHandles);
    } else {
        destroyPipelineHandles(coordinator.mainHandles);
        clearTapsAndProcessor(coordinator.mainHandles);
    }
    std::vector<std::string> keys;
    // The keys are copied first because the loop below erases entries from the map it would
    // otherwise be iterating.
    for (const auto& [uid, handles] : coordinator.routeHandles) keys.push_back(uid);
    for (const auto& uid : keys) {
        auto it = coordinator.routeHandles.find(uid);
        if (it == coordinator.routeHandles.end()) continue;
        // The local copy keeps the processor alive until the procedure has been stopped, and lets
        // go of it at the end of the pass.
        LivePipelineHandles handles = std::move(it->second);
        coordinator.routeHandles.erase(it);
        // A foreign or unreadable aggregate after a restart is dropped with its taps untouched.
        if (!verifyOwnership || isOwnAggregate(handles.aggID)) destroyPipelineHandles(handles);
    }
    if (sharedTelemetry) sharedTelemetry->setSlotTopologyGeneration(0);
}

void releaseMainHandles(LifecycleCoordinator& coordinator, SharedTelemetryRegion* sharedTelemetry) {
    destroyPipelineHandles(coordinator.mainHandles);
    clearTapsAndProcessor(coordinator.mainHandles);
    if (sharedTelemetry) sharedTelemetry->setSlotTopologyGeneration(0);
}

void releaseRouteHandles(LifecycleCoordinator& coordinator, const std::string& targetUID) {
    auto it = coordinator.routeHandles.find(targetUID);
    if (it == coordinator.routeHandles.end()) return;
    LivePipelineHandles handles = std::move(it->second);
    coordinator.routeHandles.erase(it);
    destroyPipelineHandles(handles);
}

} // namespace tavrix
