/*
 * Compares the process objects recorded for each tap with those its application has now and turns
 * the differences into ordered rewrites. Both full planners first fix a disjoint target set per
 * slot, then emit shrinks before grows, and keep a working copy of the record that each step
 * advances, so a later pass sees what the earlier ones will have done. The planners touch no tap
 * themselves. `writeTapDescription` carries out one step, and the steps have to be written in list
 * order for the sets to stay disjoint in between.
 */
#include "Tavrix/Engine/HotUpdatePlan.hpp"

#include "Platform/CoreAudio/AudioHardware.hpp"
#include "Platform/CoreAudio/Dictionary.hpp"
#include "Tavrix/Devices/TapFormatDetails.hpp"
#include "TavrixShared/Model/TopologyPartitionValidator.hpp"

#include <algorithm>
#include <iterator>
#include <set>
#include <unordered_map>

namespace tavrix {

namespace ca = coreaudio;

namespace {

using ObjectSet = std::set<std::uint32_t>;

// Sorts and drops duplicates, so a recorded list in any order compares equal to a target with the
// same objects.
ObjectSet setOf(const std::vector<std::uint32_t>& objects) { return {objects.begin(), objects.end()}; }

// A key without a record reads as an empty set: it has nothing to shrink and shows up later as a
// grow.
ObjectSet recorded(const TapProcessSets& sets, const std::string& key) {
    const auto it = sets.find(key);
    return it == sets.end() ? ObjectSet{} : setOf(it->second);
}

std::vector<std::uint32_t> ascending(const ObjectSet& s) { return {s.begin(), s.end()}; }

ObjectSet intersection(const ObjectSet& a, const ObjectSet& b) {
    ObjectSet out;
    std::set_intersection(a.begin(), a.end(), b.begin(), b.end(), std::inserter(out, out.end()));
    return out;
}

// Tells whether a tap has something to give up: true for held {1, 2} against target {2, 3}, false
// for {2} against {2, 3} or for an empty held set.
bool anyOutside(const ObjectSet& held, const ObjectSet& target) {
    return std::any_of(held.begin(), held.end(), [&](std::uint32_t o) { return !target.count(o); });
}

// The index points into `apps`, which must outlive it. When a key occurs twice, the last entry
// wins.
std::unordered_map<std::string, const AudioAppInfo*> byKey(const std::vector<AudioAppInfo>& apps) {
    std::unordered_map<std::string, const AudioAppInfo*> index;
    for (const AudioAppInfo& app : apps) index[app.appKey] = &app;
    return index;
}

std::optional<std::string> uuidOf(const std::map<ca::AudioObjectID, UUID>& uuids, ca::AudioObjectID tap) {
    const auto it = uuids.find(tap);
    return it == uuids.end() ? std::nullopt : std::optional(it->second.string());
}

HotUpdateStep routeStep(const RouteTapRecord& taps, std::size_t i, const ObjectSet& objects, const char* verb) {
    HotUpdateStep step;
    step.tapID = taps.tapIDs[i];
    step.appKey = taps.tapAppKeys[i];
    step.targetOIDs = ascending(objects);
    step.description = makeRouteTapDescription(step.appKey, step.targetOIDs, uuidOf(taps.tapUUIDs, step.tapID));
    step.slotIndex = i;
    step.label = std::string("route ") + verb + " '" + step.appKey + "'";
    return step;
}

} // namespace

MainHotUpdatePlan planMainHotUpdate(const MainTapRecord& taps, const std::vector<AudioAppInfo>& splitApps,
                                    const std::vector<std::uint32_t>& routedExcludeOIDs,
                                    const std::vector<std::uint32_t>& directExcludeOIDs, std::uint32_t self) {
    MainHotUpdatePlan plan;
    const auto index = byKey(splitApps);
    ObjectSet routed = setOf(routedExcludeOIDs);
    routed.erase(self);
    ObjectSet direct;
    // Routed objects take precedence over direct ones. With self 3, routed {5, 7} and direct {7,
    // 9}, direct becomes {9} and `claimed` starts as {3, 5, 7, 9}.
    for (std::uint32_t o : directExcludeOIDs)
        if (o != self && !routed.count(o)) direct.insert(o);
    ObjectSet claimed = routed;
    claimed.insert(direct.begin(), direct.end());
    claimed.insert(self);
    plan.routedSorted = ascending(routed);
    plan.directSorted = ascending(direct);

    // The last tap is the rest tap, so the record must hold at least one; the unsigned subtraction
    // would wrap on an empty list.
    const std::size_t slots = taps.tapIDs.size() - 1;
    std::vector<ObjectSet> targets(slots);
    for (std::size_t i = 0; i < slots; ++i) {
        const std::string& key = taps.tapAppKeys[i];
        const auto app = index.find(key);
        if (app == index.end()) {
            plan.verdict = MainHotUpdatePlan::Verdict::keyMismatch;
            plan.slot = i;
            plan.key = key;
            return plan;
        }
        // An object listed by two applications goes to the earlier slot, because each slot's
        // targets join `claimed` before the next slot is looked at. A slot can therefore come out
        // empty although its application has objects.
        for (std::uint32_t o : app->second->processObjectIDs)
            if (!claimed.count(o)) targets[i].insert(o);
        if (targets[i].empty()) {
            plan.verdict = MainHotUpdatePlan::Verdict::emptySlot;
            plan.slot = i;
            plan.key = key;
            return plan;
        }
        claimed.insert(targets[i].begin(), targets[i].end());
    }
    std::vector<std::vector<std::uint32_t>> appSets;
    appSets.reserve(slots);
    for (const ObjectSet& t : targets) appSets.push_back(ascending(t));
    if (!TopologyPartitionValidator::verifyDisjointPartition(appSets, routed, direct, self, claimed)) {
        plan.verdict = MainHotUpdatePlan::Verdict::partitionFailed;
        return plan;
    }

    // Working copy of the record, updated by each step, so the grow pass compares against the
    // shrunk sets.
    TapProcessSets p = taps.tapProcessSets;
    const auto appStep = [&](std::size_t i, std::vector<std::uint32_t> objects, const char* verb) {
        HotUpdateStep step;
        step.tapID = taps.tapIDs[i];
        step.appKey = taps.tapAppKeys[i];
        // The description is built from `objects` before the list is moved into the step below.
        step.description =
            makeAppTapDescription(taps.descriptions, step.appKey, objects, uuidOf(taps.tapUUIDs, step.tapID));
        step.targetOIDs = std::move(objects);
        step.slotIndex = i;
        step.label = std::string(verb) + " '" + step.appKey + "'";
        p[step.appKey] = step.targetOIDs;
        plan.steps.push_back(std::move(step));
    };
    for (std::size_t i = 0; i < slots; ++i) {
        const std::string& key = taps.tapAppKeys[i];
        const ObjectSet held = recorded(p, key);
        // A slot that only gains objects waits for the grow pass, after the rest tap has excluded
        // them.
        if (!anyOutside(held, targets[i])) continue;
        // Keeps only what the tap already holds. Held {10, 11} with target {11, 12} shrinks to
        // {11} here and grows to {11, 12} in the last pass.
        const ObjectSet keep = intersection(targets[i], held);
        if (keep.empty()) {
            plan.verdict = MainHotUpdatePlan::Verdict::replacedAll;
            plan.slot = i;
            plan.key = key;
            // Drops the shrinks planned for earlier slots, so this verdict never comes with a
            // partial list.
            plan.steps.clear();
            return plan;
        }
        appStep(i, ascending(keep), "shrink");
    }
    const std::string restKey(AudioAppInfo::systemGroupKey);
    // By now `claimed` holds self, the routed and direct objects and every slot's targets. Written
    // between the passes, the rest tap lets go of new objects before an application tap takes
    // them, and picks up dropped ones only after their old tap released them.
    std::vector<std::uint32_t> rest = ascending(claimed);
    if (rest != ascending(recorded(p, restKey))) {
        HotUpdateStep step;
        step.tapID = taps.tapIDs.back();
        step.appKey = restKey;
        step.description = makeRestTapDescription(taps.descriptions, rest, uuidOf(taps.tapUUIDs, step.tapID));
        step.targetOIDs = std::move(rest);
        step.isRestTap = true;
        step.label = "restTap exclusions";
        p[restKey] = step.targetOIDs;
        plan.steps.push_back(std::move(step));
    }
    for (std::size_t i = 0; i < slots; ++i)
        if (recorded(p, taps.tapAppKeys[i]) != targets[i]) appStep(i, ascending(targets[i]), "grow");
    plan.verdict = plan.steps.empty() ? MainHotUpdatePlan::Verdict::noChange : MainHotUpdatePlan::Verdict::steps;
    return plan;
}

RouteShrinkPlan planRouteShrink(const RouteTapRecord& taps, const std::vector<AudioAppInfo>& apps) {
    RouteShrinkPlan plan;
    const auto index = byKey(apps);
    for (std::size_t i = 0; i < taps.tapIDs.size(); ++i) {
        const auto app = index.find(taps.tapAppKeys[i]);
        // A tap whose key has no application is left alone here; `planRouteHotUpdate` answers the
        // same case with a rebuild.
        if (app == index.end()) continue;
        const ObjectSet held = recorded(taps.tapProcessSets, taps.tapAppKeys[i]);
        // Uses the application's objects as listed, without removing self or objects of earlier
        // taps as the full update does.
        const ObjectSet now = setOf(app->second->processObjectIDs);
        if (!anyOutside(held, now)) continue;
        const ObjectSet keep = intersection(now, held);
        if (keep.empty()) {
            plan.destroyRoute = true;
            plan.steps.clear();
            return plan;
        }
        plan.steps.push_back(routeStep(taps, i, keep, "shrink"));
    }
    return plan;
}

RouteHotUpdatePlan planRouteHotUpdate(const RouteTapRecord& taps, const std::vector<AudioAppInfo>& apps,
                                      std::optional<std::uint32_t> self) {
    RouteHotUpdatePlan plan;
    // Clears the steps, since shrinks may already be planned when a later slot asks for the
    // rebuild.
    const auto rebuild = [&](std::string reason, double delay) {
        plan.rebuildReason = std::move(reason);
        plan.rebuildDelay = delay;
        plan.steps.clear();
        return plan;
    };
    const auto index = byKey(apps);
    ObjectSet claimed;
    if (self) claimed.insert(*self);
    std::vector<ObjectSet> targets(taps.tapIDs.size());
    for (std::size_t i = 0; i < taps.tapIDs.size(); ++i) {
        const auto app = index.find(taps.tapAppKeys[i]);
        if (app == index.end()) return rebuild("key mismatch", 0.15);
        for (std::uint32_t o : app->second->processObjectIDs)
            if (!claimed.count(o)) targets[i].insert(o);
        if (targets[i].empty()) return rebuild("empty process set", 0.15);
        claimed.insert(targets[i].begin(), targets[i].end());
    }
    TapProcessSets p = taps.tapProcessSets;
    for (std::size_t i = 0; i < taps.tapIDs.size(); ++i) {
        const std::string& key = taps.tapAppKeys[i];
        const ObjectSet held = recorded(p, key);
        if (!anyOutside(held, targets[i])) continue;
        const ObjectSet keep = intersection(targets[i], held);
        if (keep.empty()) return rebuild("full PID replacement", 0.12);
        plan.steps.push_back(routeStep(taps, i, keep, "shrink"));
        p[key] = plan.steps.back().targetOIDs;
    }
    // Starts only after all shrinks. If object 8 moves from slot 1 to slot 0, slot 1 releases it
    // in the first pass before slot 0 takes it here.
    for (std::size_t i = 0; i < taps.tapIDs.size(); ++i) {
        const std::string& key = taps.tapAppKeys[i];
        if (recorded(p, key) == targets[i]) continue;
        plan.steps.push_back(routeStep(taps, i, targets[i], "grow"));
        p[key] = plan.steps.back().targetOIDs;
    }
    return plan;
}

ca::OSStatus writeTapDescription(const HotUpdateStep& step) {
    return ca::audioHardware().setPropertyData(step.tapID, {ca::selector::tapDescription},
                                               ca::PropertyValue(step.description));
}

std::optional<int> measureTapBufferCount(ca::AudioObjectID tap) {
    const std::optional<TapFormatDetails> format = readTapFormat(tap);
    // The negated comparison also turns away a NaN rate, which `<= 0` would let through.
    if (!format || !(format->sampleRate > 0)) return std::nullopt;
    // Non-interleaved audio has one buffer per channel, so stereo gives 2 and zero channels still
    // give 1; interleaved audio gives 1 for any channel count.
    return format->isNonInterleaved ? std::max(1, int(format->channels)) : 1;
}

} // namespace tavrix
