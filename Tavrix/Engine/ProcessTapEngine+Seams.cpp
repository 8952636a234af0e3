// The steps the engine core calls into concerns that are not built yet. None of their objects
// can exist while they are missing (no observer, plan, meter or probe is ever made), so doing
// nothing here is what the engine would do anyway. Each concern's own file takes its
// functions out of this one when it arrives.
#include "Tavrix/Engine/ProcessTapEngine.hpp"

#include <algorithm>
#include <set>

namespace tavrix {

// Sleep and wake observers (the listeners' file).
void ProcessTapEngine::installSleepObservers() {}

// Route DSP state (the routes' file); no route record exists before it.
void ProcessTapEngine::refreshRouteDSPState(RoutePipeline&) {}


// The hot update of the main taps (the hot-update file). Until it exists, changed process sets
// are applied by a fresh start, which costs a short dropout but never leaves an application
// on the wrong tap.
ProcessTapEngine::HotUpdateOutcome ProcessTapEngine::hotUpdateMainTapProcesses(
    const std::vector<AudioAppInfo>& splitApps, const std::vector<std::uint32_t>& routedExcludeOIDs,
    const std::vector<std::uint32_t>& directExcludeOIDs) {
    const auto sorted = [](std::vector<std::uint32_t> v) {
        std::sort(v.begin(), v.end());
        v.erase(std::unique(v.begin(), v.end()), v.end());
        return v;
    };
    bool same = sorted(routedExcludeOIDs) == sorted(mainRoutedExcludeSet) &&
                sorted(directExcludeOIDs) == sorted(mainDirectExcludeSet);
    // A start gives each object to the first tap that claims it, after the exclusions.
    std::set<std::uint32_t> claimed(routedExcludeOIDs.begin(), routedExcludeOIDs.end());
    claimed.insert(directExcludeOIDs.begin(), directExcludeOIDs.end());
    for (const AudioAppInfo& app : splitApps) {
        std::vector<std::uint32_t> objects;
        for (std::uint32_t o : app.processObjectIDs)
            if (!claimed.count(o)) objects.push_back(o);
        objects = sorted(std::move(objects));
        claimed.insert(objects.begin(), objects.end());
        if (objects.empty()) continue;
        const auto it = mainTapProcessSets.find(app.appKey);
        same = same && it != mainTapProcessSets.end() && sorted(it->second) == objects;
    }
    if (same) return HotUpdateOutcome::noChange;
    startMainPipeline(splitApps, routedExcludeOIDs, directExcludeOIDs);
    return HotUpdateOutcome::started;
}

// The readiness probe after a wake (the sleep and wake file).
void ProcessTapEngine::scheduleHALReadinessProbe(const std::string&, std::uint64_t, int) {}

// The automatic-start standby (the idle file); no main pipeline enters it before that file.
void ProcessTapEngine::handleAutoStartWake(const std::string&) {}

} // namespace tavrix
