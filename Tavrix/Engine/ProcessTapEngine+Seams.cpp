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

// Passive sidecar meters and pulse verification (the side-tap files).
void ProcessTapEngine::teardownSidecarMeters(bool, bool) {}
void ProcessTapEngine::setSidecarShuttingDown(bool) {}
void ProcessTapEngine::cancelPulseVerification(bool) {}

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

// The route hot update (the hot-update file). Until it exists, a route whose processes changed
// is started again; the shrink before the main pipeline is left to that start.
void ProcessTapEngine::shrinkRouteTapProcesses(RoutePipeline&, const std::vector<AudioAppInfo>&) {}
void ProcessTapEngine::hotUpdateRouteTapProcesses(RoutePipeline& route, const std::vector<AudioAppInfo>& apps) {
    const std::optional<std::uint32_t> own = selfProcessObjectIDCache.currentProcessObjectID();
    for (const AudioAppInfo& app : apps) {
        std::set<std::uint32_t> objects(app.processObjectIDs.begin(), app.processObjectIDs.end());
        if (own) objects.erase(*own);
        const auto it = route.tapProcessSets.find(app.appKey);
        const std::set<std::uint32_t> held =
            it == route.tapProcessSets.end() ? std::set<std::uint32_t>{} : std::set(it->second.begin(), it->second.end());
        if (held != objects) {
            startRoutePipeline(route, route.deviceInfo, apps);
            return;
        }
    }
}

// The readiness probe after a wake (the sleep and wake file).
void ProcessTapEngine::scheduleHALReadinessProbe(const std::string&, std::uint64_t, int) {}

// The automatic-start standby (the idle file); no main pipeline enters it before that file.
void ProcessTapEngine::handleAutoStartWake(const std::string&) {}

} // namespace tavrix
