#pragma once
// What the audio engine holds. Private to the engine: it changes only through the engine's
// operations, and others read it through `ProcessTapEngine::state()`. Main thread only.

#include "Platform/Dispatch/DataOrSource.hpp"
#include "Platform/Dispatch/TimerSource.hpp"
#include "Platform/Dispatch/WorkItem.hpp"
#include "Platform/Process/ProcessActivities.hpp"
#include "Platform/Workspace/Workspace.hpp"
#include "Tavrix/DSP/LockedDSPStateBox.hpp"
#include "Tavrix/Devices/AudioListenerToken.hpp"
#include "Tavrix/Engine/ActivityAssertionController.hpp"
#include "Tavrix/Engine/MainStatePush.hpp"
#include "Tavrix/Engine/PulseVerification.hpp"
#include "Tavrix/Engine/RoutePipeline.hpp"
#include "Tavrix/Engine/SidecarMeters.hpp"
#include "Tavrix/Engine/SilentTapDetector.hpp"
#include "Tavrix/Engine/WakeStateMachine.hpp"
#include "TavrixShared/Model/AppMixerRule.hpp"
#include "TavrixShared/Model/AudioAppInfo.hpp"
#include "TavrixShared/Model/AudioDeviceInfo.hpp"
#include "TavrixShared/Model/EQPreset.hpp"
#include "TavrixShared/Model/EngineState.hpp"
#include "TavrixShared/Model/SurroundAudioPolicy.hpp"
#include "TavrixShared/Model/ToneTrim.hpp"
#include "TavrixShared/Protocol/AudioPermissionProbeStatus.hpp"
#include "TavrixShared/Support/UUID.hpp"

#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace tavrix {

class DSPProcessor;

struct ProcessTapEngineState {
    static constexpr double never = -std::numeric_limits<double>::infinity();

    /// Status, code, live audio seen, the chime captured as bit-exact silence.
    using VerificationCompletion =
        std::function<void(AudioPermissionProbeStatus, std::optional<std::int32_t>, bool, bool)>;

    explicit ProcessTapEngineState(process::ProcessActivities& activities) : activityAssertion(activities) {}

    // Owned objects and queues.

    LockedMainDSPStateBox mainStateBox;
    ActivityAssertionController activityAssertion;
    std::shared_ptr<dispatch::DataOrSource> softStandbyWakeSource;
    /// The main pipeline's processor; it co-owns the telemetry region it writes to.
    std::shared_ptr<DSPProcessor> dsp;

    // Sidecar meters.

    SidecarMeterRecord sidecar;

    // Main pipeline.

    /// The device it plays to (the current default output), its taps, aggregate and job in
    /// flight, its buffer, overloads and layout.
    MainPipeline mainPipeline;
    /// App key to the uptime at which its meter slot last peaked.
    std::map<std::string, double> recentlyPeakingAppUptimes;

    // Output device and buffer size.

    std::vector<std::uint32_t> lastOutputStreamChannels;

    /// Keyed by target device UID.
    std::map<std::string, std::shared_ptr<RoutePipeline>> routePipelines;
    std::string adaptiveBufferDeviceUID;

    // Listeners.

    std::optional<AudioListenerToken> hardwareDevicesListener;
    std::optional<AudioListenerToken> serviceRestartedListener;
    std::optional<AudioListenerToken> runningListener;
    coreaudio::AudioObjectID runningListenerDevID = coreaudio::noObject;
    std::optional<UUID> runningListenerToken;
    std::optional<AudioListenerToken> defaultOutListener;

    // Idle standby, sleep and wake.

    std::shared_ptr<dispatch::TimerSource> idleTimer;
    double currentIdleTimerInterval = 0;
    std::vector<workspace::ObserverToken> sleepObservers;
    dispatch::WorkItem selfExcludeWorkItem;
    dispatch::WorkItem wakeProbeWorkItem;
    dispatch::WorkItem serviceRestartProbeWorkItem;
    dispatch::WorkItem postTeardownGraceWorkItem;
    std::uint64_t wakeProbeGeneration = 0;
    std::uint64_t serviceRestartGeneration = 0;
    std::optional<double> lastShutdownDurationMs;
    dispatch::WorkItem rebuildWorkItem;
    std::optional<double> lastWakeToStartMs;
    dispatch::WorkItem darkWakeFallbackWorkItem;
    WakeStateMachine wakeStateMachine;
    bool isDisplayAsleep = false;
    std::optional<double> pendingWakeStartUptime;
    std::optional<std::string> pendingWakeTriggerLabel;
    /// A HAL timeout was deferred while only the display slept; display wake retries it.
    bool deferredHALTimeoutWhileDisplayAsleep = false;

    // Silent tap, permission and pulse verification.

    std::uint64_t pulseVerificationGeneration = 0;
    std::shared_ptr<ActiveTemporaryPulseMonitor> activePulseMonitor;
    bool loggedStuckSilenceEpisode = false;
    SilentTapDetector silentTapDetector;
    bool lastReportedSilentTapSuspected = false;
    bool hadTCCErrorOrSuspectedBeforeDisable = false;
    std::shared_ptr<dispatch::TimerSource> pulseVerificationTimer;
    /// The running verification's answer, taken when it is given.
    VerificationCompletion pulseVerificationCompletion;
    std::set<coreaudio::AudioObjectID> ignoredSilentHolderOIDs;

    // The controller's inputs, held once; `mainStateBox` publishes the part the processors read.

    EngineInputs inputs;

    // Plan and status of the main pipeline.

    int totalOverloadCount = 0;
    std::string lastReportedDeviceUID;
    bool lastReportedIsHeadphones = false;
    int transientRetryCount = 0;
    /// Counts setEnabled and shutdown calls; stale scheduled work compares it.
    std::uint64_t generation = 0;
    int selfExcludeRetryCount = 0;
    bool lastPlanNeedsMain = true;
    bool lastPlanNeedsAnyTap = true;

    // Callbacks and resolvers, set through the engine's setters; each is called on the main
    // thread.

    std::function<void(const EngineState&)> onStateChange;
    std::function<void(const AudioDeviceInfo&)> onOutputDeviceChanged;
    std::function<void(double)> onSampleRateChanged;
    std::function<void(bool)> onSilentTapStatusChanged;
    std::function<void()> onLiveAudioVerified;
    std::function<void(std::optional<std::int32_t>)> onHardTCCPermissionError;
    std::function<EQPreset(const AudioDeviceInfo&)> resolveRoutePreset;
    std::function<std::pair<double, bool>(const AudioDeviceInfo&)> resolveRouteSoftwareMaster;
    std::function<double(const AudioDeviceInfo&)> resolveRouteLoudnessAmount;
};

} // namespace tavrix
