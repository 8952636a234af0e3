/*
 * Decides where application audio goes and which step each pipeline takes next, mostly from values
 * handed in. The plan first collects the excluded process objects, then sorts the remaining
 * applications into routed, split or rest, and derives from that whether the main pipeline is
 * needed. The main and route step planners are ordered chains in which the first match wins, so
 * moving a test changes the answer. Only the exclusive-mode query reads the hardware.
 */
#include "Tavrix/Engine/PipelinePlan.hpp"

#include "Platform/CoreAudio/AudioHardware.hpp"
#include "Tavrix/Devices/HogMode.hpp"
#include "Tavrix/Devices/OutputAggregateTarget.hpp"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace tavrix {

namespace {

bool isSystemGroup(const AudioAppInfo& app) {
    return app.isSystemGroup || app.appKey == AudioAppInfo::systemGroupKey;
}

bool isActiveRule(const AppMixerRule& rule) {
    // The volume has a dead band of 0.005 around unity: 1.004 counts as unchanged, 0.99 as active.
    if (rule.isMuted || std::fabs(rule.volume - 1.0) > 0.005) return true;
    return rule.toneTrim && !rule.toneTrim->sanitized().isFlat();
}

/// The solo (or focus) key selects the application itself, or with the system group every
/// application that plays or records.
bool keySelects(const std::string& key, const AudioAppInfo& app) {
    if (key == app.appKey) return true;
    return key == AudioAppInfo::systemGroupKey && (app.isRunningOutput || app.isRunningInput);
}

std::vector<std::uint32_t> sortedUnique(std::vector<std::uint32_t> ids) {
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
}

bool byKey(const AudioAppInfo* a, const AudioAppInfo* b) {
    return a->appKey < b->appKey;
}

struct SplitCandidate {
    const AudioAppInfo* app;
    /// Needs its slot (active rule, solo, focus, exemption), not only sticky.
    bool required;
};

} // namespace

PipelinePlan computePipelinePlan(const PipelinePlanInputs& state, const std::string& outputUID,
                                 const std::vector<AudioDeviceInfo>& devices,
                                 const std::unordered_set<std::string>& stickyKeys) {
    PipelinePlan plan;

    // Which applications are excluded, asked once per application for both passes.
    std::vector<bool> excluded(state.currentApps.size(), false);
    std::vector<std::uint32_t> direct;
    for (std::size_t i = 0; i < state.currentApps.size(); ++i) {
        const auto& app = state.currentApps[i];
        if (isSystemGroup(app)) continue;
        excluded[i] = state.currentExcludedAppKeys.contains(app.appKey);
        if (excluded[i])
            direct.insert(direct.end(), app.processObjectIDs.begin(), app.processObjectIDs.end());
    }
    plan.directExcludeOIDs = sortedUnique(std::move(direct));

    // Mixer off: no splits and no routes, yet the direct exclusions collected above still apply.
    // Solo, focus, ducking and rules cannot call for the main pipeline here.
    if (!state.currentMixerEnabled) {
        plan.needsMain = !state.currentEQBypass || state.currentSoftwareMasterAttenuating;
        return plan;
    }

    std::unordered_map<std::string, const AudioDeviceInfo*> deviceIndex;
    deviceIndex.reserve(devices.size());
    for (const auto& d : devices)
        deviceIndex[d.uid] = &d;

    bool mixerActive = false;
    // The system group never becomes a split candidate, so an active rule on it can only make the
    // main pipeline needed.
    if (auto system = state.currentRules.find(std::string(AudioAppInfo::systemGroupKey));
        system != state.currentRules.end())
        mixerActive = isActiveRule(system->second);
    if (state.currentSoloAppKey || state.currentFocusAppKey || state.currentDuckingActive ||
        state.currentSoftwareMasterAttenuating)
        mixerActive = true;

    std::vector<SplitCandidate> split;
    std::map<std::string, std::vector<const AudioAppInfo*>> routed;
    std::vector<std::uint32_t> routedOIDs;
    for (std::size_t i = 0; i < state.currentApps.size(); ++i) {
        const auto& app = state.currentApps[i];
        if (isSystemGroup(app) || excluded[i]) continue;

        const auto ruleIt = state.currentRules.find(app.appKey);
        const AppMixerRule* rule = ruleIt == state.currentRules.end() ? nullptr : &ruleIt->second;
        // Routed only to a known device other than the current output; otherwise the application
        // falls through and competes for a slot. A routed one skips the rule test below, so its
        // volume or mute does not make the main pipeline needed.
        if (rule && rule->outputDeviceUID && *rule->outputDeviceUID != outputUID &&
            deviceIndex.contains(*rule->outputDeviceUID)) {
            if (!app.processObjectIDs.empty()) {
                routedOIDs.insert(routedOIDs.end(), app.processObjectIDs.begin(), app.processObjectIDs.end());
                routed[*rule->outputDeviceUID].push_back(&app);
            }
            continue;
        }

        const bool active = rule && isActiveRule(*rule);
        const bool solo = state.currentSoloAppKey && keySelects(*state.currentSoloAppKey, app);
        // Solo outranks focus: while a solo key is set, the focus key selects nobody.
        const bool focus = !state.currentSoloAppKey && state.currentFocusAppKey &&
                           keySelects(*state.currentFocusAppKey, app);
        const bool exempt = state.currentDuckingActive && state.currentDuckingExemptKeys.contains(app.appKey);

        // Without process objects there is nothing to tap, so even a muted application takes no
        // slot.
        if (app.processObjectIDs.empty()) continue;
        if (active || solo || focus || exempt) {
            split.push_back({&app, true});
            mixerActive = true;
        } else if (stickyKeys.contains(app.appKey)) {
            split.push_back({&app, false});
        }
    }

    // Example: 20 required and 5 sticky candidates make 25, so the 20 stay with the first 3 sticky
    // ones by key. With more than 23 required, those with the highest keys lose their slot.
    if (split.size() > PipelinePlan::maxSplitApps) {
        std::stable_sort(split.begin(), split.end(), [](const SplitCandidate& a, const SplitCandidate& b) {
            if (a.required != b.required) return a.required;
            return a.app->appKey < b.app->appKey;
        });
        split.resize(PipelinePlan::maxSplitApps);
    }
    // The cut above orders by need first, so key order is restored here.
    std::stable_sort(split.begin(), split.end(),
                     [](const SplitCandidate& a, const SplitCandidate& b) { return byKey(a.app, b.app); });
    plan.splitApps.reserve(split.size());
    for (const auto& c : split)
        plan.splitApps.push_back(*c.app);

    for (auto& [uid, apps] : routed) {
        std::stable_sort(apps.begin(), apps.end(), byKey);
        // The lookup cannot fail: a UID enters the routed map only after the device index was
        // found to contain it.
        PipelineRoute route{*deviceIndex.at(uid), {}};
        route.apps.reserve(apps.size());
        for (const AudioAppInfo* app : apps)
            route.apps.push_back(*app);
        plan.routes.emplace(uid, std::move(route));
    }

    plan.needsMain =
        mixerActive || !state.currentEQBypass || !plan.splitApps.empty() || state.currentMonitorInEQEditor;
    plan.routedExcludeOIDs = sortedUnique(std::move(routedOIDs));
    return plan;
}

std::optional<std::int32_t> outputHogModeOwnerPID(coreaudio::AudioObjectID deviceID,
                                                  const std::string& deviceUID) {
    const std::int32_t own = coreaudio::audioHardware().ownPID();
    auto heldByOther = [own](coreaudio::AudioObjectID device) -> std::optional<std::int32_t> {
        const std::int32_t pid = hogModeOwnerPID(device);
        if (pid > 0 && pid != own) return pid;
        return std::nullopt;
    };
    if (deviceID != coreaudio::noObject)
        if (auto pid = heldByOther(deviceID)) return pid;
    // An aggregate can be free itself while a device under it is held, so its active sub-devices
    // are asked too; without a target the answer is none.
    const auto target = resolveOutputAggregateTarget(deviceID, deviceUID);
    if (!target) return std::nullopt;
    for (coreaudio::AudioObjectID sub : target->activeSubDeviceIDs) {
        // A plain device is its own only sub-device, already asked.
        if (sub == coreaudio::noObject || sub == deviceID) continue;
        if (auto pid = heldByOther(sub)) return pid;
    }
    return std::nullopt;
}

MainStep planMainStep(const MainStepInputs& in) {
    if (in.bypassed || !in.needsMain || in.targetMissing) return MainStep::release;
    // Tested before the aggregate: a start in flight for outdated keys is answered with a new
    // start, not waited for.
    if (in.phase == MainPhase::starting) return in.pendingKeysMatch ? MainStep::followStart : MainStep::start;
    if (in.isHotUpdating) return MainStep::followHotUpdate;
    if (!in.hasAggregate) return MainStep::startWhenAudible;
    if (in.keysMatch) return in.phase == MainPhase::rearmingAutoStart ? MainStep::followStart : MainStep::hotUpdate;
    const bool parked = in.phase == MainPhase::autoStartStandby || in.phase == MainPhase::rearmingAutoStart;
    return parked ? MainStep::startUnlessIdle : MainStep::start;
}

ColdStart planColdStart(const ColdStartInputs& in) {
    ColdStart out;
    out.ignoredSilentHolders = in.ignoredSilentHolders;
    if (in.forceStart) {
        out.decision = ColdStart::Decision::start;
        out.label = in.pendingWakeTriggerLabel.value_or("device");
        return out;
    }
    // A holder that stopped playing is forgotten, so it counts as active audio when it plays
    // again.
    std::erase_if(out.ignoredSilentHolders, [&](coreaudio::AudioObjectID o) { return !in.running.count(o); });
    // Holders stay ignored only while neither equalizer nor mixer would change their sound; with
    // no callback set, the bypassed equalizer suffices.
    const bool keepIgnoring =
        in.eqBypass && !(in.holdersNeedMixerProcessing && in.holdersNeedMixerProcessing(out.ignoredSilentHolders));
    if (!keepIgnoring) out.ignoredSilentHolders.clear();
    // Example with 7 still ignored: running {7, 9} leaves {9} active, which allows a start;
    // running {7} alone leaves none, and an ignored holder also keeps the device's running flag
    // from causing one.
    std::set<coreaudio::AudioObjectID> active;
    std::set_difference(in.running.begin(), in.running.end(), out.ignoredSilentHolders.begin(),
                        out.ignoredSilentHolders.end(), std::inserter(active, active.end()));
    // No process counts as running, yet some play and exclusions exist: the device's running flag
    // is then put down to the excluded ones and starts nothing.
    const bool onlyExcluded = in.anyExcluded && in.running.empty() && in.anyRunning;
    const bool deviceRunning = in.outputRunningSomewhere.value_or(0) != 0;
    out.label = in.pendingWakeTriggerLabel.value_or(active.empty() ? "device" : "process");
    if (in.sinceTeardown > 0.35) {
        const bool start = !active.empty() || (in.outputRunningSomewhere && deviceRunning &&
                                               out.ignoredSilentHolders.empty() && !onlyExcluded);
        out.decision = start ? ColdStart::Decision::start : ColdStart::Decision::wait;
        return out;
    }
    const bool retryLater = !active.empty() || (out.ignoredSilentHolders.empty() && !onlyExcluded && deviceRunning);
    if (retryLater) {
        out.decision = ColdStart::Decision::waitForGrace;
        // At 0.10 s since the teardown the delay is 0.35 - 0.10 + 0.05 = 0.30 s, so the retry
        // falls at 0.40 s, past the limit tested above. A negative time counts as zero.
        out.graceDelay = std::max(0.35 - std::max(in.sinceTeardown, 0.0) + 0.05, 0.05);
    }
    return out;
}

RouteStep planRouteStep(const RouteStepInputs& in) {
    if (!in.hasRecord) return in.idle ? RouteStep::addIdle : RouteStep::add;
    if (in.isStarting) return in.pendingKeysMatch ? RouteStep::followStart : RouteStep::start;
    if (in.isHotUpdating) return RouteStep::followHotUpdate;
    // A yielded route is settled before the aggregate is looked at, so the tests below cannot
    // start it on a held device.
    if (in.yielded) {
        if (in.ownerStillHolds) return RouteStep::stayYielded;
        return in.idle ? RouteStep::resumeIdle : RouteStep::resume;
    }
    if (!in.hasAggregate) return in.idle ? RouteStep::stayIdle : RouteStep::start;
    if (in.keysMatch) return in.idle ? RouteStep::hotUpdateIdle : RouteStep::hotUpdate;
    // An aggregate with other applications is started again even when none of the planned ones
    // plays.
    return RouteStep::start;
}

} // namespace tavrix
