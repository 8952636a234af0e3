#pragma once
// A route pipeline's build: what the main thread hands the lifecycle queue (the request), what
// a running route comes back as (the success record) and every other way a start ends (the
// outcome). `performRouteStart` retires the target's old objects, makes one stereo mixdown tap
// per application, the aggregate and the I/O procedure, primes the processor and starts the
// device; every path that does not end running destroys what it made. It runs the start path
// (PipelineStartPath.hpp) with a route's description. Lifecycle queue only.

#include "Tavrix/DSP/LockedDSPStateBox.hpp"
#include "Tavrix/Engine/AppSlotMix.hpp"
#include "Tavrix/Engine/LifecycleCoordinator.hpp"
#include "Tavrix/Engine/MainPipelineStart.hpp"
#include "Tavrix/Engine/PipelineStart.hpp"
#include "TavrixShared/Model/AudioDeviceInfo.hpp"
#include "TavrixShared/Model/SurroundAudioPolicy.hpp"
#include "TavrixShared/Support/UUID.hpp"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tavrix {

class DSPProcessor;
class SelfProcessObjectIDCache;

/// A routed application and its process objects, as the main pipeline's split applications.
using RouteStartApp = MainSplitApp;

struct RouteStartRequest {
    std::uint64_t opToken = 0;
    std::string targetUID;
    AudioDeviceInfo device;
    /// In plan order.
    std::vector<RouteStartApp> apps;
    std::optional<std::uint32_t> adaptiveBufferOverride;
    SurroundAudioPolicy surroundPolicy = SurroundAudioPolicy::autoBypass;
    std::shared_ptr<DSPProcessor> dsp;
    /// The route record's box, kept alive with the record.
    std::shared_ptr<LockedRouteDSPStateBox> stateBox;
    /// The engine's own-process cache; the engine outlives the jobs (its shutdown drains them).
    SelfProcessObjectIDCache* selfProcessObjectIDCache = nullptr;
    std::function<void(std::string_view)> log;
};

struct RouteStartSuccess : StartedTaps {
    std::uint64_t opToken = 0;
    std::string targetUID;
    AudioDeviceInfo device;
    coreaudio::AudioObjectID aggID = coreaudio::noObject;
    int inputBufferOffset = 0;
    std::uint32_t actualBufferFrames = 0;
    int driftTapCount = 0;
    double sampleRate = 0;
    bool isBluetoothOutput = false;
    std::string outputFormatSummary;
};

struct RouteStartOutcome {
    /// Nominal rate below 32,000 Hz or a Bluetooth call profile.
    struct CallBypass {
        double sampleRate = 0;
        AudioDeviceInfo device;
    };
    struct ExclusiveMode {
        std::int32_t pid = 0;
        AudioDeviceInfo device;
    };
    struct Failed {
        std::string reason;
        AudioDeviceInfo device;
    };
    struct Success {
        RouteStartSuccess success;
    };
    struct Cancelled {};
    struct NoTaps {};

    std::variant<CallBypass, ExclusiveMode, Failed, Success, Cancelled, NoTaps> value;
};

inline constexpr double routeCallModeThresholdHz = 32000;
inline constexpr double routeStartupFadeMs = 2.5;

RouteStartOutcome performRouteStart(const RouteStartRequest& request, LifecycleCoordinator& lifecycle);

} // namespace tavrix
