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
#include <map>
#include <optional>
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

/// The process holding the device, or else one of its active sub-devices, in hog mode; never
/// the own process. None when nobody does.
std::optional<std::int32_t> outputHogModeOwnerPID(coreaudio::AudioObjectID deviceID,
                                                  const std::string& deviceUID);

} // namespace tavrix
