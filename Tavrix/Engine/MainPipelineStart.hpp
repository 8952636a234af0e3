#pragma once
// The main pipeline's build: what the main thread hands the lifecycle queue (the request), what
// a running pipeline comes back as (the success record) and every other way a start ends (the
// outcome). `buildMainPipeline` makes the taps, the aggregate and the I/O procedure, primes the
// processor and starts the device, retiring the pipeline it replaces; every path releases what
// this start made before it returns. It runs the start path (PipelineStartPath.hpp) with the
// main pipeline's description. Lifecycle queue only.

#include "Tavrix/DSP/LockedDSPStateBox.hpp"
#include "Tavrix/Engine/LifecycleCoordinator.hpp"
#include "Tavrix/Engine/PipelineStart.hpp"
#include "TavrixShared/Model/SurroundAudioPolicy.hpp"
#include "TavrixShared/Support/UUID.hpp"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace tavrix {

class DSPProcessor;
class SelfProcessObjectIDCache;
class SharedTelemetryRegion;

struct MainSplitApp {
    std::string appKey;
    std::vector<std::uint32_t> processObjectIDs;
    bool operator==(const MainSplitApp&) const = default;
};

struct MainStartRequest {
    std::uint64_t opToken = 0;
    std::uint64_t slotTopologyGeneration = 0;
    coreaudio::AudioObjectID outID = coreaudio::noObject;
    std::string outUID;
    std::string outName;
    /// In plan order.
    std::vector<MainSplitApp> splitApps;
    std::vector<std::uint32_t> routedExcludeOIDs;
    std::vector<std::uint32_t> directExcludeOIDs;
    std::optional<std::uint32_t> adaptiveBufferOverride;
    SurroundAudioPolicy surroundPolicy = SurroundAudioPolicy::autoBypass;
    std::shared_ptr<DSPProcessor> dsp;
    std::shared_ptr<SharedTelemetryRegion> sharedTelemetry;
    /// The engine's box; the engine outlives the jobs that read it (its shutdown drains them).
    LockedMainDSPStateBox* stateBox = nullptr;
    std::optional<double> wakeEventUptime;
    /// The engine's own-process cache, under the same lifetime rule as the box.
    SelfProcessObjectIDCache* selfProcessObjectIDCache = nullptr;
    std::function<void(std::string_view)> log;
};

/// The taps are the applications' in plan order, the rest tap last.
struct MainStartSuccess : StartedTaps {
    std::uint64_t opToken = 0;
    std::uint64_t slotTopologyGeneration = 0;
    std::string outName;
    coreaudio::AudioObjectID aggID = coreaudio::noObject;
    std::map<std::string, bool> tapUsesMixdownFallback;
    std::vector<coreaudio::AudioObjectID> routedExcludeSet;
    std::vector<coreaudio::AudioObjectID> directExcludeSet;
    bool usedGlobalFallback = false;
    int inputBufferOffset = 0;
    std::uint32_t actualBufferFrames = 0;
    double sampleRate = 0;
    std::string tapMode;
    int driftTapCount = 0;
    int totalTapCount = 0;
    std::string inputFormatSummary;
    std::string outputFormatSummary;
    std::string tapSRText;
    std::string tapLayoutText;
    bool isBluetoothOutput = false;
    bool isStackedMultiOutput = false;
    int outputTargetCount = 0;
    bool rtWorkgroupJoined = false;
    std::pair<int, int> preferredStereoChannels{0, 1};
    std::string timingProfile;
    bool supportsAutoStartStandby = false;
};

struct MainStartOutcome {
    struct Success {
        MainStartSuccess success;
    };
    struct NoActiveOutputSubdevices {
        std::string outName;
    };
    struct ExclusiveMode {
        std::string outName;
        std::int32_t pid = 0;
    };
    struct SurroundBypass {
        std::string outName;
        int channelCount = 0;
    };
    struct Failed {
        std::string message;
        std::optional<std::int32_t> status;
        bool isTapFailure = false;
    };
    struct Cancelled {};
    struct OwnProcessObjectUnavailable {};

    std::variant<Success, NoActiveOutputSubdevices, ExclusiveMode, SurroundBypass, Failed, Cancelled,
                 OwnProcessObjectUnavailable>
        value;
};

/// Short failure texts of the two steps whose wording is ours.
inline constexpr std::string_view mainTapErrorMessage = "Process tap error";
inline constexpr std::string_view mainStartErrorMessage = "Device start error";

/// Startup fades: after a running pipeline, and from silence.
inline constexpr double replacementStartupFadeMs = 8.0;
inline constexpr double coldStartupFadeMs = 2.5;
inline constexpr double retirementFadeWaitMs = 24.0;

MainStartOutcome buildMainPipeline(const MainStartRequest& request, LifecycleCoordinator& lifecycle);

/// Ends a pipeline being replaced: the fade-out when asked and a render can hear it, then its
/// objects destroyed, its taps and processor dropped.
void retireMainHandles(bool fadeOut, LivePipelineHandles& handles);

} // namespace tavrix
