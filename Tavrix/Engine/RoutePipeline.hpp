#pragma once
// The engine's records of its pipelines. The main pipeline keeps the shared part; a route
// pipeline adds the processor and state that play the applications routed to one other output
// device. One per target UID in the engine's `routePipelines`, held by shared_ptr and changed
// in place on the main thread.

#include "Platform/Dispatch/WorkItem.hpp"
#include "Tavrix/DSP/LockedDSPStateBox.hpp"
#include "Tavrix/Devices/AudioListenerToken.hpp"
#include "TavrixShared/Model/AudioDeviceInfo.hpp"
#include "TavrixShared/Support/UUID.hpp"

#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tavrix {

class DSPProcessor;

/// The last stream format seen on a tap.
struct TapFormatMemory {
    double sampleRate = 0;
    std::uint32_t channels = 0;
    bool operator==(const TapFormatMemory&) const = default;
};

/// What the main pipeline and every route keep of the pipeline they run: the device it plays
/// to, its taps and aggregate, the token and phase of the job in flight, its buffer and
/// overload history. Main thread.
struct PipelineRecord {
    static constexpr double never = -std::numeric_limits<double>::infinity();

    std::string targetUID;
    coreaudio::AudioObjectID targetDeviceID = coreaudio::noObject;
    double sampleRate = 48000;
    bool isBluetoothOutput = false;
    std::vector<coreaudio::AudioObjectID> tapIDs;
    std::map<coreaudio::AudioObjectID, UUID> tapUUIDs;
    std::vector<std::string> tapAppKeys;
    std::vector<int> tapBufferCounts;
    std::map<std::string, std::vector<coreaudio::AudioObjectID>> tapProcessSets;
    int inputBufferOffset = 0;
    coreaudio::AudioObjectID aggID = coreaudio::noObject;
    std::uint64_t opToken = 0;
    bool isHotUpdating = false;
    bool needsReconcileAfterHotUpdate = false;
    std::optional<std::vector<std::string>> pendingTapAppKeys;
    bool needsReconcileAfterStart = false;
    std::vector<AudioListenerToken> deviceListeners;
    std::vector<AudioListenerToken> healthListeners;
    std::map<coreaudio::AudioObjectID, TapFormatMemory> lastKnownTapFormats;
    std::optional<std::uint32_t> adaptiveBufferOverride;
    std::uint32_t actualBufferFrames = 512;
    int driftTapCount = 0;
    std::vector<double> recentOverloadTimestamps;
    double lastLoggedOverloadTime = never;
    double lastOverloadUptime = never;
    double adaptiveBufferElevatedAtUptime = never;
    double lastOverloadRebuildUptime = never;
    bool overloadMaxBufferWarning = false;
    std::optional<std::int32_t> hogModeOwnerPID;

    /// No aggregate, taps or flags in flight; the device, token, buffer and overload history
    /// stay.
    void forgetLiveObjects();
};

/// The main pipeline: plays to the current default output whatever no route takes. The
/// engine's `mainPipeline`; the engine holds its processor and state box.
class MainPipeline : public PipelineRecord {
public:
    std::vector<coreaudio::AudioObjectID> routedExcludeSet;
    std::vector<coreaudio::AudioObjectID> directExcludeSet;
    bool needsRouteReconcileAfterPhaseB = false;
    bool isHeadphones = false;
    std::uint64_t slotTopologyCounter = 0;
    std::map<std::string, bool> tapUsesMixdownFallback;
    double destroyedAtUptime = never;
    std::uint64_t slotTopologyGeneration = 0;
    bool usedGlobalFallback = false;
    bool supportsAutoStartStandby = false;
    bool isStackedMultiOutput = false;
    std::pair<int, int> preferredStereoChannels{0, 1};
    std::string outputFormatSummary = "\u2014";
    std::string tapMode = "none";
    std::string inputFormatSummary = "\u2014";
    bool rtWorkgroupJoined = false;
    bool isCallBypassed = false;
    bool isSurroundBypassed = false;
    int surroundChannelCount = 2;
    /// While parked in the auto-start standby: the output's running state.
    std::optional<AudioListenerToken> autoStartWakeListener;

    /// The record after a teardown: no aggregate, taps, slots, tap mode or formats, nothing in
    /// flight. Device, token, buffer, overload history, bypasses and the output's layout stay.
    void resetToIdle();
};

class RoutePipeline : public PipelineRecord {
public:
    UUID instanceID = UUID::random();
    AudioDeviceInfo deviceInfo;
    /// Created without a telemetry region.
    std::shared_ptr<DSPProcessor> dsp;
    LockedRouteDSPStateBox stateBox;
    bool isStarting = false;
    bool isSleeping = false;
    int retryCount = 0;
    dispatch::WorkItem retryWorkItem;

    RoutePipeline() = default;
    /// A new idle record for the device; the engine gives it its processor.
    explicit RoutePipeline(const AudioDeviceInfo& device);

    /// Removes the health listeners and, unless kept, the device listeners; forgets the tap
    /// formats and the overload history either way. Main thread.
    void removeRouteListeners(bool keepDeviceListeners);
    /// The record after a teardown: no aggregate, taps or flags in flight, the processor's
    /// soft-standby wake disarmed. Identity, target, token, sleep, retry, adaptive buffer and
    /// exclusive owner stay. Main thread.
    void resetToIdle();
};

} // namespace tavrix
