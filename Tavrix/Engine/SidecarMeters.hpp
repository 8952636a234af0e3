#pragma once
// The passive sidecar meters: while the mixer popover shows live meters, a second private
// aggregate made only of unmuted process taps (one per application outside the main slots,
// plus a System tap for the rest) measures per-tap peaks into the telemetry region. It plays
// nothing and never touches the main pipeline.
//
// Threads: the coordinator's tokens are taken on the main thread and checked on the sidecar
// queue under its lock; its handles belong to jobs on the sidecar queue. `measure` and the I/O
// procedure run on the aggregate's I/O thread: no allocation, no lock, no system call.

#include "Platform/CoreAudio/AudioHardware.hpp"
#include "Platform/Dispatch/UnfairLock.hpp"
#include "Platform/RealtimeAnnotations.hpp"
#include "Tavrix/DSP/StreamSampleFormat.hpp"
#include "Tavrix/Engine/LifecycleCoordinator.hpp"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace tavrix {

class SelfProcessObjectIDCache;
class SharedTelemetryRegion;

/// One sidecar configuration; a different one means a rebuild.
struct SidecarSignature {
    struct AppEntry {
        std::string appKey;
        /// Ascending.
        std::vector<std::uint32_t> processObjectIDs;
        bool operator==(const AppEntry&) const = default;
    };
    /// Slot order: the applications, then "__system__" when the System meter is asked for.
    std::vector<std::string> appKeys;
    std::vector<AppEntry> apps;
    /// Ascending.
    std::vector<std::uint32_t> restExcludeOIDs;
    bool operator==(const SidecarSignature&) const = default;
};

/// What the sidecar's I/O procedure measures with, and where the peaks go.
class SidecarMeterState {
public:
    static constexpr int maxSlots = 24;
    static constexpr float recentPeakThreshold = 0.005f;

    /// `slotCount` clamped to 0...24; a missing or smaller-than-1 buffer count is 1, a missing
    /// format float32.
    SidecarMeterState(int slotCount, const std::vector<int>& bufferCounts, const std::vector<StreamSampleFormat>& formats,
                      std::shared_ptr<SharedTelemetryRegion> sharedTelemetry);

    /// One cycle: each slot's peak over its buffers, raised into its peak word; a bit in the
    /// recent-peak mask for a slot above 0.005. NaN and infinities never count.
    void measure(const coreaudio::AudioBufferList* inputData) noexcept TAVRIX_NONBLOCKING;

    /// The peak word of a slot as a Float (the region's when there is one); 0 outside 0...23.
    float peak(int slot) const;

    int slotCount = 0;
    std::array<int, maxSlots> slotBufferCounts;
    std::array<StreamSampleFormat, maxSlots> slotFormats;
    const std::shared_ptr<SharedTelemetryRegion> sharedTelemetry;
    /// The peak words without a region.
    std::array<std::atomic<std::uint32_t>, maxSlots> privatePeakBits{};
    std::atomic<std::uint32_t> atomicCoreRecentPeakSlotMask{0};
    std::atomic<std::uint64_t> atomicCallbackCount{0};
};

/// What the engine keeps of its sidecar: the job in flight, the configuration and the objects
/// that are live. The engine's `sidecar`. Main thread.
struct SidecarMeterRecord {
    std::uint64_t opToken = 0;
    bool isStarting = false;
    std::optional<SidecarSignature> activeSignature;
    coreaudio::AudioObjectID aggID = coreaudio::noObject;
    std::vector<coreaudio::AudioObjectID> tapIDs;
    std::vector<std::string> tapAppKeys;
    std::uint64_t slotTopologyGeneration = 0;
    /// The last generation handed out; it wraps to 1.
    std::uint64_t slotTopologyCounter = 0;
    std::shared_ptr<SidecarMeterState> activeState;

    /// No signature, objects, slots or state; the token, the start flag and the counter stay.
    void forgetLive();
};

struct SidecarMeterHandles {
    /// The aggregate, I/O procedure and taps (no processor).
    LivePipelineHandles pipeline;
    /// Keeps the state alive while the I/O procedure can run.
    std::shared_ptr<SidecarMeterState> stateRef;
};

/// The sidecar's tokens, after the lifecycle coordinator's pattern.
class SidecarMeterCoordinator {
public:
    std::uint64_t nextToken() {
        return lock_.withLock([&] { return ++validToken_; });
    }
    bool isTokenValid(std::uint64_t token) const {
        return lock_.withLock([&] { return !shuttingDown_ && token == validToken_; });
    }
    void setShuttingDown(bool shuttingDown) {
        lock_.withLock([&] { shuttingDown_ = shuttingDown; });
    }

    /// Sidecar-queue jobs only.
    SidecarMeterHandles handles;

private:
    mutable dispatch::UnfairLock lock_;
    std::uint64_t validToken_ = 0;
    bool shuttingDown_ = false;
};

struct SidecarStartRequest {
    struct App {
        std::string appKey;
        std::vector<std::uint32_t> processObjectIDs;
    };
    std::uint64_t opToken = 0;
    std::uint64_t slotTopologyGeneration = 0;
    std::vector<App> apps;
    bool includeSystemMeter = false;
    std::vector<std::uint32_t> restExcludeOIDs;
    std::shared_ptr<SharedTelemetryRegion> sharedTelemetry;
    SelfProcessObjectIDCache* selfProcessObjectIDCache = nullptr;
};

struct SidecarStartSuccess {
    std::uint64_t opToken = 0;
    std::uint64_t slotTopologyGeneration = 0;
    coreaudio::AudioObjectID aggID = coreaudio::noObject;
    std::vector<coreaudio::AudioObjectID> tapIDs;
    std::vector<std::string> tapAppKeys;
    std::shared_ptr<SidecarMeterState> stateRef;
};

struct SidecarStartOutcome {
    struct Failed {
        std::string reason;
    };
    struct Cancelled {};
    struct NoTaps {};
    std::variant<Failed, SidecarStartSuccess, Cancelled, NoTaps> value;
};

/// Sidecar queue: whatever sidecar existed is destroyed first, then the taps, the aggregate and
/// the I/O procedure are made and started; a failed or stale attempt destroys what it made.
SidecarStartOutcome buildSidecarMeters(const SidecarStartRequest& request, SidecarMeterCoordinator& coordinator);
/// Sidecar queue: the live sidecar's objects destroyed (after an audio-service restart only
/// when the aggregate is still ours), the state released after its I/O procedure.
void drainSidecarMeters(SidecarMeterCoordinator& coordinator, bool verifyOwnership, SharedTelemetryRegion* sharedTelemetry);

/// The sidecar aggregate's I/O procedure; client data is the state. Always answers 0.
coreaudio::OSStatus sidecarMeterIOProc(coreaudio::AudioObjectID device, const coreaudio::AudioTimeStamp* now,
                                       const coreaudio::AudioBufferList* inputData,
                                       const coreaudio::AudioTimeStamp* inputTime,
                                       coreaudio::AudioBufferList* outputData,
                                       const coreaudio::AudioTimeStamp* outputTime, void* clientData) noexcept
    TAVRIX_NONBLOCKING;

} // namespace tavrix
