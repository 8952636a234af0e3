#pragma once
// The in-place rewrites of process taps when only the process sets of a pipeline change: the
// steps of the main pipeline (shrinks, the rest tap, grows, in that order, so that no process
// object is ever captured by two taps) and of a route (its shrink before the main pipeline is
// handled, its full update after), planned as pure functions of the recorded taps and the plan,
// and the writes that apply them. Planning: any thread (the engine's main thread); applying:
// the lifecycle queue.

#include "Platform/CoreAudio/TapDescription.hpp"
#include "Tavrix/Engine/TapDescriptions.hpp"
#include "TavrixShared/Model/AudioAppInfo.hpp"
#include "TavrixShared/Support/UUID.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tavrix {

/// One in-place rewrite of one process tap.
struct HotUpdateStep {
    coreaudio::AudioObjectID tapID = coreaudio::noObject;
    /// "__system__" for the rest tap.
    std::string appKey;
    /// The tap's new process objects (the rest tap's new exclusions), ascending.
    std::vector<std::uint32_t> targetOIDs;
    coreaudio::TapDescription description;
    /// Index in the pipeline's taps; none for the rest tap.
    std::optional<std::size_t> slotIndex;
    bool isRestTap = false;
    std::string label;
};

using TapProcessSets = std::map<std::string, std::vector<coreaudio::AudioObjectID>>;

/// What the main pipeline records of its taps: slots in order, the rest tap last.
struct MainTapRecord {
    const std::vector<coreaudio::AudioObjectID>& tapIDs;
    const std::vector<std::string>& tapAppKeys;
    const std::map<coreaudio::AudioObjectID, UUID>& tapUUIDs;
    const TapProcessSets& tapProcessSets;
    const MainTapDescriptionInputs& descriptions;
};

struct MainHotUpdatePlan {
    enum class Verdict {
        steps,
        noChange,
        /// A slot's key is not among the split applications (`slot`, `key`).
        keyMismatch,
        /// A slot would keep no process object.
        emptySlot,
        partitionFailed,
        /// A slot keeps none of its current objects (`key`).
        replacedAll,
    };
    Verdict verdict = Verdict::noChange;
    std::size_t slot = 0;
    std::string key;
    std::vector<HotUpdateStep> steps;
    /// The exclusion inputs without the own process object, ascending.
    std::vector<std::uint32_t> routedSorted;
    std::vector<std::uint32_t> directSorted;
};

/// The steps that take the main taps to the plan; `self` is the own process object.
MainHotUpdatePlan planMainHotUpdate(const MainTapRecord& taps, const std::vector<AudioAppInfo>& splitApps,
                                    const std::vector<std::uint32_t>& routedExcludeOIDs,
                                    const std::vector<std::uint32_t>& directExcludeOIDs, std::uint32_t self);

/// What a route records of its taps.
struct RouteTapRecord {
    const std::vector<coreaudio::AudioObjectID>& tapIDs;
    const std::vector<std::string>& tapAppKeys;
    const std::map<coreaudio::AudioObjectID, UUID>& tapUUIDs;
    const TapProcessSets& tapProcessSets;
};

struct RouteShrinkPlan {
    /// A tap would keep none of its objects: the route goes.
    bool destroyRoute = false;
    std::vector<HotUpdateStep> steps;
};

/// Only removals: objects that left an application leave its tap.
RouteShrinkPlan planRouteShrink(const RouteTapRecord& taps, const std::vector<AudioAppInfo>& apps);

struct RouteHotUpdatePlan {
    /// Set when the route must be rebuilt instead, after `rebuildDelay` seconds.
    std::optional<std::string> rebuildReason;
    double rebuildDelay = 0;
    std::vector<HotUpdateStep> steps;
};

/// Shrinks, then grows, every tap to its application's objects; the own process object and
/// objects an earlier tap holds are left out.
RouteHotUpdatePlan planRouteHotUpdate(const RouteTapRecord& taps, const std::vector<AudioAppInfo>& apps,
                                      std::optional<std::uint32_t> self);

/// What the writes of one hot update came to.
struct HotUpdateResult {
    enum class Kind {
        /// The pipeline changed before the first write.
        stale,
        /// A newer operation or the shutdown stopped the writes.
        interrupted,
        /// A write failed (`failedLabel`, `status`), or the buffer layout no longer fits.
        failure,
        success,
    };
    Kind kind = Kind::stale;
    TapProcessSets applied;
    bool restApplied = false;
    std::vector<int> bufferCounts;
    bool countsChanged = false;
    std::string failedLabel;
    coreaudio::OSStatus status = coreaudio::status::ok;
};

/// The captured identity of a route operation.
struct RouteOperation {
    std::string uid;
    UUID instanceID;
    std::uint64_t opToken = 0;
    coreaudio::AudioObjectID aggID = coreaudio::noObject;
};

/// What a route's tap writes are for: a failed shrink ends the route, a failed update rebuilds it.
enum class RouteWrites { shrink, update };

/// Writes the step's description to its tap.
coreaudio::OSStatus writeTapDescription(const HotUpdateStep& step);

/// The buffers the tap delivers now, when its format reads with a rate.
std::optional<int> measureTapBufferCount(coreaudio::AudioObjectID tap);

} // namespace tavrix
