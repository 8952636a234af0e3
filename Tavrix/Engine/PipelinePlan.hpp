#pragma once
// Where every running application's audio goes: the main pipeline or not, which applications
// get a slot of their own in it, which go to a route pipeline on another output device, and
// which process objects its rest tap leaves out. A pure function of the engine's copies of the
// core state: it reads no device property and changes nothing. Main thread. The same holds
// for the step reconciliation then takes with the main pipeline; reconciliation applies it.
//
// Also the exclusive-mode owner query (reads device properties; any thread but an I/O thread).

#include "Platform/CoreAudio/AudioTypes.hpp"
#include "Tavrix/Engine/MainPhase.hpp"
#include "TavrixShared/Model/AppMixerRule.hpp"
#include "TavrixShared/Model/AudioAppInfo.hpp"
#include "TavrixShared/Model/AudioDeviceInfo.hpp"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace tavrix {

/// The engine's copies of the core state the plan reads.
struct PipelinePlanInputs {
    /// In the order the process manager reported them.
    std::vector<AudioAppInfo> currentApps;
    std::unordered_map<std::string, AppMixerRule> currentRules;
    std::unordered_set<std::string> currentExcludedAppKeys;
    bool currentMixerEnabled = true;
    bool currentEQBypass = false;
    bool currentSoftwareMasterAttenuating = false;
    std::optional<std::string> currentSoloAppKey;
    std::optional<std::string> currentFocusAppKey;
    bool currentDuckingActive = false;
    std::unordered_set<std::string> currentDuckingExemptKeys;
    bool currentMonitorInEQEditor = false;
};

/// The applications routed to one output device, sorted by key.
struct PipelineRoute {
    AudioDeviceInfo device;
    std::vector<AudioAppInfo> apps;
    bool operator==(const PipelineRoute&) const = default;
};

struct PipelinePlan {
    /// The main pipeline has 24 mixer slots, one of them for the rest tap.
    static constexpr std::size_t maxSplitApps = 23;

    bool needsMain = false;
    /// Sorted by key, at most `maxSplitApps`.
    std::vector<AudioAppInfo> splitApps;
    /// By target device UID.
    std::map<std::string, PipelineRoute> routes;
    /// Ascending, no duplicates.
    std::vector<std::uint32_t> routedExcludeOIDs;
    std::vector<std::uint32_t> directExcludeOIDs;

    bool operator==(const PipelinePlan&) const = default;
};

/// `outputUID` is the current output, `devices` the known output devices, `stickyKeys` the keys
/// to keep split although nothing else requires it. With more candidates than slots, the
/// applications that need a slot (active rule, solo, focus, ducking exemption) keep theirs
/// before sticky-only ones: a sticky one must not push a muted one into the rest tap, where it
/// would play at full volume.
PipelinePlan computePipelinePlan(const PipelinePlanInputs& state, const std::string& outputUID,
                                 const std::vector<AudioDeviceInfo>& devices,
                                 const std::unordered_set<std::string>& stickyKeys);

/// What reconciliation knows of the main pipeline without asking a device.
struct MainStepInputs {
    /// A call, another process's exclusive mode or surround sound bypasses it.
    bool bypassed = false;
    bool needsMain = false;
    /// The output is gone or has no aggregate target.
    bool targetMissing = false;
    MainPhase phase = MainPhase::settled;
    /// The start in flight is for the keys the plan wants now.
    bool pendingKeysMatch = false;
    bool isHotUpdating = false;
    bool hasAggregate = false;
    /// The running pipeline has the keys the plan wants now.
    bool keysMatch = false;
};

/// The one step reconciliation takes with the main pipeline.
enum class MainStep {
    /// Bypassed, held, not wanted or without a target: released, the routes reconciled now.
    release,
    /// Started again for the wanted keys.
    start,
    /// A start or re-arm for these keys is in flight: reconciled again when it ends.
    followStart,
    /// A hot update is in flight: reconciled again when it ends.
    followHotUpdate,
    /// Running with the wanted keys: its process lists updated in place.
    hotUpdate,
    /// Parked in automatic-start standby with other keys: released when its output idles,
    /// else started again.
    startUnlessIdle,
    /// None and nothing in flight: started when audio plays.
    startWhenAudible,
};

/// The step, a pure function of what the engine knows.
MainStep planMainStep(const MainStepInputs& in);

/// What the check before a cold start of the main pipeline reads; all but the label are read
/// only without `forceStart`.
struct ColdStartInputs {
    /// Audio was seen starting: started without the analysis.
    bool forceStart = false;
    std::optional<std::string> pendingWakeTriggerLabel = {};
    /// The processes playing to the output outside the exclusions; whether any process plays.
    std::set<coreaudio::AudioObjectID> running = {};
    bool anyRunning = false;
    bool anyExcluded = false;
    /// The silent holders the last release ignored.
    std::set<coreaudio::AudioObjectID> ignoredSilentHolders = {};
    bool eqBypass = false;
    /// Whether the mixer still changes how these holders sound; asked only with the equalizer off.
    std::function<bool(const std::set<coreaudio::AudioObjectID>&)> holdersNeedMixerProcessing = {};
    /// Seconds since the last main pipeline was destroyed.
    double sinceTeardown = 0;
    /// The output's running-somewhere value; none when unreadable or there is no output.
    std::optional<std::uint32_t> outputRunningSomewhere = {};
};

struct ColdStart {
    enum class Decision {
        start,
        /// Left for the output's running-somewhere listener.
        wait,
        /// As `wait`, and reconciled again after the teardown's grace.
        waitForGrace,
    };
    Decision decision = Decision::wait;
    double graceDelay = 0;
    /// What woke the audio: the pending trigger, else "process" or "device".
    std::string label;
    /// The silent holders still ignored.
    std::set<coreaudio::AudioObjectID> ignoredSilentHolders;
};

/// Whether a missing main pipeline starts now: a pure function of what the engine read. Within
/// 0.35 s of a teardown it waits for the grace instead of starting.
ColdStart planColdStart(const ColdStartInputs& in);

/// What reconciliation knows of one planned route, with whether the process that took its
/// device exclusively still holds it (read only for a yielded route).
struct RouteStepInputs {
    bool hasRecord = false;
    bool isStarting = false;
    /// The start in flight is for the applications the plan routes there now.
    bool pendingKeysMatch = false;
    bool isHotUpdating = false;
    /// Yielded to another process's exclusive mode.
    bool yielded = false;
    bool ownerStillHolds = false;
    bool hasAggregate = false;
    /// The running route has the applications the plan routes there now.
    bool keysMatch = false;
    /// None of its applications plays.
    bool idle = false;
};

/// The one step reconciliation takes with a planned route.
enum class RouteStep {
    /// No record yet: one made and started.
    add,
    /// No record yet and nothing plays: one made, not started.
    addIdle,
    /// Started again for the planned applications.
    start,
    /// A start for these applications is in flight: reconciled again when it ends.
    followStart,
    /// A hot update is in flight: reconciled again when it ends.
    followHotUpdate,
    /// The other process still holds the device.
    stayYielded,
    /// The other process let go: the yield cleared and the route started.
    resume,
    /// The other process let go and nothing plays: the yield cleared only.
    resumeIdle,
    /// Nothing runs and nothing plays.
    stayIdle,
    /// Running with the planned applications: its process lists updated in place.
    hotUpdate,
    /// As `hotUpdate` with nothing playing: then it may sleep when silent long enough.
    hotUpdateIdle,
};

RouteStep planRouteStep(const RouteStepInputs& in);

/// The process holding the device, or else one of its active sub-devices, in hog mode; never
/// the own process. None when nobody does.
std::optional<std::int32_t> outputHogModeOwnerPID(coreaudio::AudioObjectID deviceID,
                                                  const std::string& deviceUID);

} // namespace tavrix
