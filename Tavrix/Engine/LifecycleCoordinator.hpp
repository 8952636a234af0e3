#pragma once
// What the main thread and the engine's lifecycle queue share: the CoreAudio handles of every
// live main and route pipeline, and the operation tokens by which the main thread cancels work
// it has already queued.
//
// - Tokens (`nextMainToken` … `setShuttingDown`): main thread or lifecycle queue, each under
//   the token lock for its whole body and nothing called while holding it. A token only grows;
//   while shutting down no token is valid, though new ones can still be taken.
// - Handles (`mainHandles`, `routeHandles`): jobs on the lifecycle queue only; the main thread
//   keeps its own copies of the identifiers it needs.
//
// Jobs hold the coordinator by shared_ptr, so a queued drain may outlive the engine.

#include "Platform/CoreAudio/AudioHardware.hpp"
#include "Platform/Dispatch/UnfairLock.hpp"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tavrix {

class DSPProcessor;
class SharedTelemetryRegion;

/// The CoreAudio objects of one live pipeline.
struct LivePipelineHandles {
    /// The private aggregate device; 0 = none.
    coreaudio::AudioObjectID aggID = coreaudio::noObject;
    /// The I/O procedure on the aggregate; 0 = none.
    coreaudio::IOProcID ioProcID = 0;
    /// The taps in slot order; 0 entries are ignored.
    std::vector<coreaudio::AudioObjectID> tapIDs;
    /// The processor the I/O procedure renders with, kept alive while the procedure may call it.
    std::shared_ptr<DSPProcessor> dspRef;
};

class LifecycleCoordinator {
public:
    std::uint64_t nextMainToken();
    bool isMainTokenValid(std::uint64_t token) const;
    std::uint64_t nextRouteToken(const std::string& targetUID);
    bool isRouteTokenValid(const std::string& targetUID, std::uint64_t token) const;
    /// True also invalidates every token held so far (main and each existing route entry + 1).
    void setShuttingDown(bool shuttingDown);

    // Reads for diagnostics and tests.
    std::uint64_t validMainToken() const;
    std::optional<std::uint64_t> validRouteToken(const std::string& targetUID) const;
    bool isShuttingDown() const;

    LivePipelineHandles mainHandles;
    std::map<std::string, LivePipelineHandles> routeHandles;

private:
    mutable dispatch::UnfairLock tokenLock_;
    std::uint64_t validMainToken_ = 0;
    std::map<std::string, std::uint64_t> validRouteTokens_;
    bool shuttingDown_ = false;
};

// Lifecycle-queue work. Hardware failures are ignored: destruction goes on with the next object.

/// Stops and destroys the I/O procedure (only when there is an aggregate), destroys the
/// aggregate, then every non-zero tap. Leaves `tapIDs` and `dspRef` to the caller.
void destroyPipelineHandles(LivePipelineHandles& handles);
/// After an audio-service restart an id may name another client's object: destroys only when
/// the aggregate's UID carries one of our prefixes, else forgets the objects. Always clears the
/// taps and the processor.
void destroyOwnedHandles(LivePipelineHandles& handles);
/// The fade-out (when asked and a render can hear it), the release, then taps and processor cleared.
void releaseLivePipelineHandlesWithFadeOut(bool fadeOut, LivePipelineHandles& handles, std::uint32_t bufferFrames,
                                           double sampleRate);
/// Releases every handle the coordinator holds and resets the region's slot topology generation.
void drainLifecycle(LifecycleCoordinator& coordinator, bool verifyOwnership, SharedTelemetryRegion* sharedTelemetry);
/// The main pipeline's release: its handles destroyed and cleared, the slot topology generation reset.
void releaseMainHandles(LifecycleCoordinator& coordinator, SharedTelemetryRegion* sharedTelemetry);
/// A route's release: its entry taken out and destroyed; nothing without an entry.
void releaseRouteHandles(LifecycleCoordinator& coordinator, const std::string& targetUID);

} // namespace tavrix
