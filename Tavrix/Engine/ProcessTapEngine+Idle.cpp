// The idle evaluation: on every idle-timer tick it measures how long the pipelines have been
// silent and steps down (soft standby at 6 s, a route asleep at 24 s, the main tap released at
// 36 s), holding the main tap for applications that keep their output open while silent only
// while the tap still changes what they sound like. Main thread.
#include "Tavrix/Engine/ProcessTapEngine.hpp"

#include "Platform/Dispatch/Clock.hpp"
#include "Tavrix/DSP/DSPProcessor.hpp"
#include "Tavrix/Engine/AdaptiveBuffer.hpp"
#include "Tavrix/Devices/AudioObjectProperties.hpp"
#include "Tavrix/Devices/RunningOutputProcesses.hpp"
#include "TavrixShared/Model/EQDSPConstants.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <map>

namespace tavrix {

namespace ca = coreaudio;

namespace {

std::string seconds1(double s) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f", s);
    return buf;
}

// Silence in seconds, derived from frames processed: 288000 silent frames at 48000 Hz are 6.0 s.
// The floor of 1 avoids a division by zero when the rate is unset.
double silenceOf(const DSPProcessor& p, double rate) {
    return double(p.silentFrames()) / std::max(rate, 1.0);
}

/// Applications other than the system group by process object.
std::map<ca::AudioObjectID, const AudioAppInfo*> appsByObject(const std::vector<AudioAppInfo>& apps) {
    // The values point into the given list, so the map must not outlive it. If two applications
    // list the same object, emplace keeps the first.
    std::map<ca::AudioObjectID, const AudioAppInfo*> byObject;
    for (const AudioAppInfo& app : apps)
        if (!app.isSystemGroup)
            for (ca::AudioObjectID o : app.processObjectIDs) byObject.emplace(o, &app);
    return byObject;
}

TapSignalCounters mainCounters(const DSPProcessor& p) {
    return {p.totalCallbacks(), p.nonZeroInputCallbacks(), p.exactZeroInputCallbacks(), p.maxInputPeak()};
}

} // namespace

/// What one evaluation of the detector changed, told to the log, the controller and the state.
void ProcessTapEngine::reportSilentTap(const SilentTapDetector& before, const TapSignalCounters& counters,
                                       const std::set<ca::AudioObjectID>& holders) {
    // The caller copied the detector before evaluating it, so a difference between the two is what
    // this tick changed.
    const SilentTapDetector& after = silentTapDetector;
    // New non-zero callbacks on the main tap or on a route, or a first verification, prove that
    // audio gets through, so an earlier suspicion of a missing permission is dropped.
    if (after.lastObservedNonZeroCallbacks > before.lastObservedNonZeroCallbacks ||
        after.lastObservedRouteNonZeroCallbacks > before.lastObservedRouteNonZeroCallbacks ||
        (after.hasVerifiedLiveAudioSinceLaunch && !before.hasVerifiedLiveAudioSinceLaunch)) {
        hadTCCErrorOrSuspectedBeforeDisable = false;
        if (onLiveAudioVerified) onLiveAudioVerified();
    }
    using State = SilentTapDetector::State;
    const bool wasSuspected = before.state == State::permissionSuspectedSilentTap;
    const bool suspected = after.state == State::permissionSuspectedSilentTap;
    // The log and the state publication below happen only on a change of suspicion, not on each
    // tick.
    if (wasSuspected == suspected) return;
    if (suspected)
        log("Warn: Silent-Tap TCC permission suspected (callbacks=" +
            std::to_string(counters.exactZeroCallbacks) + ", nonZero=0, peak=0.0 while " +
            holderNames(holders) + " active; surfacing non-intrusive banner)");
    else
        log("Info: Silent-Tap warning cleared \u2014 live non-zero audio signal confirmed");
    // Compared with what was last reported rather than with the previous detector state, so the
    // callback is not given the same value twice in a row.
    if (suspected != lastReportedSilentTapSuspected) {
        lastReportedSilentTapSuspected = suspected;
        if (onSilentTapStatusChanged) onSilentTapStatusChanged(suspected);
    }
    publishEngineState();
}

// The decision is made by stepDownAdaptiveBuffer; this picks the log line. It is called just
// before the main tap is parked or released, when a change of size interrupts no sound.
void ProcessTapEngine::stepDownAdaptiveBufferIfStable(double now) {
    switch (stepDownAdaptiveBuffer({mainPipeline.adaptiveBufferOverride, mainPipeline.lastOverloadUptime,
                                    mainPipeline.adaptiveBufferElevatedAtUptime,
                                    mainPipeline.overloadMaxBufferWarning},
                                   now)) {
    case AdaptiveBufferStep::none: break;
    case AdaptiveBufferStep::restoredNative: log("Adaptive buffer restored to native size after sustained stability"); break;
    case AdaptiveBufferStep::steppedDownTo512:
        log("Adaptive buffer stepped down quietly after sustained stability -> 512 frames");
        break;
    }
}

void ProcessTapEngine::stepDownRouteAdaptiveBufferIfStable(RoutePipeline& route, double now) {
    const std::string prefix = "Route '" + route.deviceInfo.name + "' adaptive buffer ";
    switch (stepDownAdaptiveBuffer({route.adaptiveBufferOverride, route.lastOverloadUptime,
                                    route.adaptiveBufferElevatedAtUptime, route.overloadMaxBufferWarning},
                                   now)) {
    case AdaptiveBufferStep::none: break;
    case AdaptiveBufferStep::restoredNative: log(prefix + "restored to native size"); break;
    case AdaptiveBufferStep::steppedDownTo512: log(prefix + "stepped down -> 512 frames"); break;
    }
}

// Process objects that do not play through the main tap: excluded applications and, with the mixer
// on, those routed to another present device. evaluateIdleState leaves them out of the holders, so
// that they cannot keep the main tap awake.
std::set<ca::AudioObjectID> ProcessTapEngine::mainExcludedProcessObjectIDs(
    const std::optional<std::vector<AudioDeviceInfo>>& devices) const {
    std::set<ca::AudioObjectID> excluded;
    for (const AudioAppInfo& app : inputs.mixer.apps)
        if (!app.isSystemGroup && inputs.mixer.excludedAppKeys.count(app.appKey))
            excluded.insert(app.processObjectIDs.begin(), app.processObjectIDs.end());
    // Device rules have no effect while the mixer is off, so only the explicit exclusions remain.
    if (!inputs.mixer.mixerEnabled) return excluded;
    std::set<std::string> known;
    for (const AudioDeviceInfo& d : devices ? *devices : outputDeviceCache->devices()) known.insert(d.uid);
    for (const AudioAppInfo& app : inputs.mixer.apps) {
        if (app.isSystemGroup || inputs.mixer.excludedAppKeys.count(app.appKey)) continue;
        const auto rule = inputs.mixer.rules.find(app.appKey);
        if (rule == inputs.mixer.rules.end() || !rule->second.outputDeviceUID) continue;
        const std::string& target = *rule->second.outputDeviceUID;
        // A rule naming a device that is not present, or the main output itself, does not exclude
        // the application: it still counts towards the main tap.
        if (target != mainPipeline.targetUID && known.count(target))
            excluded.insert(app.processObjectIDs.begin(), app.processObjectIDs.end());
    }
    return excluded;
}

// Keys of the applications whose sound should come through the main tap at a noticeable level. The
// silent-tap detector uses them to tell a tap that wrongly delivers zeros from applications that
// are simply turned down.
std::set<std::string> ProcessTapEngine::audibleAppKeys(const std::set<ca::AudioObjectID>& objects) const {
    std::set<std::string> keys;
    const auto byObject = appsByObject(inputs.mixer.apps);
    const double ducked = EQDSPConstants::duckingLinearGain(inputs.mixer.duckingDepthDB);
    for (ca::AudioObjectID o : objects) {
        const auto app = byObject.find(o);
        // A process that no listed application owns falls under the system group and its rule.
        const std::string key = app == byObject.end() ? std::string(AudioAppInfo::systemGroupKey) : app->second->appKey;
        if (!inputs.mixer.mixerEnabled) {
            keys.insert(key);
            continue;
        }
        const auto rule = inputs.mixer.rules.find(key);
        double gain = rule == inputs.mixer.rules.end() ? 1.0 : rule->second.effectiveLinearGain();
        // Under solo every other key is inaudible, and the soloed one keeps its own gain without
        // ducking.
        if (inputs.mixer.soloAppKey && *inputs.mixer.soloAppKey != key) continue;
        if (!inputs.mixer.soloAppKey) {
            // Exemptions count only while ducking is active; a manual focus on its own lowers
            // every application but the focused one.
            const bool exempt = inputs.mixer.duckingActive && inputs.mixer.duckingExemptKeys.count(key);
            if (inputs.mixer.focusAppKey) {
                if (*inputs.mixer.focusAppKey != key && !exempt) gain *= ducked;
            } else if (inputs.mixer.duckingActive && !inputs.mixer.duckingExemptKeys.count(key)) {
                gain *= ducked;
            }
        }
        // 0.005 is about -46 dB. A rule gain of 0.01 ducked by a further 0.25 gives 0.0025, which
        // is left out.
        if (float(gain) > 0.005f) keys.insert(key);
    }
    return keys;
}

bool ProcessTapEngine::hasAudibleProcess(const std::set<ca::AudioObjectID>& objects) const {
    return !audibleAppKeys(objects).empty();
}

// Builds a name list for the log. Objects that no application accounts for are summed up once:
// three objects, two of them owned by one application, give that application's name followed by
// "System/Background".
std::string ProcessTapEngine::holderNames(const std::set<ca::AudioObjectID>& objects) const {
    std::string names;
    std::size_t covered = 0;
    for (const AudioAppInfo& app : inputs.mixer.apps) {
        if (app.isSystemGroup) continue;
        std::set<ca::AudioObjectID> mine;
        for (ca::AudioObjectID o : app.processObjectIDs)
            if (objects.count(o)) mine.insert(o);
        if (mine.empty()) continue;
        names += (names.empty() ? "" : ", ") + app.displayName;
        covered += mine.size();
    }
    if (covered < objects.size()) names += names.empty() ? "System/Background" : ", System/Background";
    return names.empty() ? "unknown process" : names;
}

// Tells whether sleeping the main tap would change how these silent holders sound once they play
// again. evaluateIdleState asks this when the equalizer is bypassed, and a false answer lets it
// release the tap although streams are open.
bool ProcessTapEngine::silentHoldersNeedMixerProcessing(const std::set<ca::AudioObjectID>& holders) const {
    if (holders.empty()) return false;
    if (inputs.softwareMaster.attenuating) return true;
    if (!inputs.mixer.mixerEnabled) return false;
    // Solo, focus and ducking affect applications by comparison with one another, so they call for
    // the tap whichever process is the holder.
    if (inputs.mixer.soloAppKey || inputs.mixer.focusAppKey || inputs.mixer.duckingActive) return true;
    bool systemRule = false;
    if (const auto it = inputs.mixer.rules.find(std::string(AudioAppInfo::systemGroupKey));
        it != inputs.mixer.rules.end()) {
        const AppMixerRule& r = it->second;
        const AppToneTrim trim = r.toneTrim ? r.toneTrim->sanitized() : AppToneTrim::flat();
        // Small tolerances keep rounding from counting as a rule: a volume of 0.996 is treated as
        // unchanged, 0.99 is not. The tone bands count from beyond 0.05 dB in either direction.
        systemRule = r.isMuted || std::fabs(r.volume - 1.0) > 0.005 || std::fabs(trim.bassDB) > 0.05 ||
                     std::fabs(trim.midDB) > 0.05 || std::fabs(trim.trebleDB) > 0.05;
    }
    const auto byObject = appsByObject(inputs.mixer.apps);
    for (ca::AudioObjectID o : holders) {
        const auto app = byObject.find(o);
        if (app == byObject.end()) {
            // Holders without an application are judged by the system group's rule alone.
            if (systemRule) return true;
            continue;
        }
        const std::string& key = app->second->appKey;
        // An excluded application is not processed by the mixer, so its rules give no reason to
        // keep the tap.
        if (inputs.mixer.excludedAppKeys.count(key)) continue;
        const auto rule = inputs.mixer.rules.find(key);
        // A system-group rule also holds the tap for a listed application that has no active rule
        // of its own.
        if ((rule != inputs.mixer.rules.end() && rule->second.hasActiveAudioRule()) || systemRule) return true;
    }
    return false;
}

// One tick of the idle timer. It first feeds the silent-tap detector, then steps the main tap and
// the routes down by their silence, and finally either stops the timer or enters or leaves soft
// standby. The steps share the device list and time read at the top.
void ProcessTapEngine::evaluateIdleState() {
    if (!isLive()) return;
    const double now = dispatch::uptime();
    const std::vector<AudioDeviceInfo> devices = outputDeviceCache->devices();
    const bool mainLive =
        mainPipeline.aggID != ca::noObject && !mainIsStarting() && !mainIsAutoStartStandby();
    // Holders are processes with running output that concern the main tap. They are queried only
    // while it is live; otherwise the set is empty.
    const std::set<ca::AudioObjectID> holders =
        mainLive ? runningOutputProcessObjectIDs(mainExcludedProcessObjectIDs(devices)).running
                 : std::set<ca::AudioObjectID>{};
    std::uint64_t routeNonZero = 0;
    for (const auto& [uid, route] : routePipelines)
        if (route->aggID != ca::noObject && route->dsp) routeNonZero += route->dsp->nonZeroInputCallbacks();
    const TapSignalCounters counters = mainLive ? mainCounters(*dsp) : TapSignalCounters{};

    // Copied before evaluating, because reportSilentTap works from the difference.
    const SilentTapDetector before = silentTapDetector;
    silentTapDetector.evaluate(mainLive, counters, routeNonZero, hasAudibleProcess(holders), audibleAppKeys(holders),
                               now);
    reportSilentTap(before, counters, holders);

    // While the popover is visible nothing is put to sleep. Only soft standby follows the signal,
    // and the return skips the release, route and timer steps below.
    if (inputs.mixer.popoverVisible) {
        if (mainLive) {
            if (silenceOf(*dsp, mainPipeline.sampleRate) < 6.0) exitSoftSilentStandby();
            else enterSoftSilentStandby();
        }
        return;
    }

    const auto outputName = [&] {
        for (const AudioDeviceInfo& d : devices)
            if (d.id == mainPipeline.targetDeviceID && !d.name.empty()) return d.name;
        return audioObjectString(mainPipeline.targetDeviceID, ca::selector::name, ca::scope::global)
            .value_or("Output");
    };
    // After the tap is released its own callbacks can no longer reveal playback, so a listener on
    // the output device takes over, provided the last plan wants a main pipeline.
    const auto releaseMain = [&] {
        sleepMainTap();
        if (lastPlanNeedsMain) installRunningSomewhereListener(mainPipeline.targetDeviceID);
    };

    // Unlike outputName, this does not query the device when the cache lacks it; the generic name
    // is used instead.
    const auto cachedOutputName = [&]() -> std::string {
        for (const AudioDeviceInfo& d : devices)
            if (d.id == mainPipeline.targetDeviceID) return d.name;
        return "Output";
    };
    // Every condition must hold, or the tap is released instead of parked. Parking is limited to a
    // single tap on a plain output with the equalizer in use, and to a tap that has delivered real
    // audio and is not under suspicion.
    const auto autoStartAllowed = [&] {
        return mainPipeline.supportsAutoStartStandby && !mainPipeline.isBluetoothOutput &&
               !mainPipeline.isStackedMultiOutput && !inputs.equalizer.eqBypass && lastPlanNeedsMain &&
               mainPipeline.tapIDs.size() == 1 && !mainPipeline.usedGlobalFallback &&
               silentTapDetector.hasVerifiedLiveAudioSinceLaunch &&
               silentTapDetector.state != SilentTapDetector::State::permissionSuspectedSilentTap;
    };

    // Stands for a main pipeline that does not object to soft standby. A starting one does; a live
    // one gets its answer from its silence below.
    bool mainQuiet = !mainIsStarting();
    bool settled = false;
    // A pipeline that has had no callback, has no holders and whose aggregate is not running is
    // already in the state that parking aims for. It is settled directly, without stopping and
    // starting its I/O again.
    if (mainLive && mainPipeline.supportsAutoStartStandby && counters.totalCallbacks == 0 && holders.empty() &&
        audioObjectUInt32(mainPipeline.aggID, ca::selector::deviceIsRunning, ca::scope::global).value_or(0) ==
            0) {
        settleIntoTapAutoStartStandby(cachedOutputName());
        mainQuiet = false;
        // Skips the silence steps below, which would otherwise act on a pipeline that has just
        // changed its phase.
        settled = true;
    }
    if (mainLive && !settled) {
        const double silence = silenceOf(*dsp, mainPipeline.sampleRate);
        // Sound ends the episode, so the next long silence may be logged again.
        if (silence < 1.0) loggedStuckSilenceEpisode = false;
        mainQuiet = silence >= 6.0;
        if (!mainQuiet) exitSoftSilentStandby();
        // With the software master muted or below 0.25, this branch comes before both releases, so
        // the tap is kept however long the silence lasts.
        const bool blastGuard =
            inputs.softwareMaster.attenuating && (inputs.softwareMaster.muted || inputs.softwareMaster.gain < 0.25);
        if (blastGuard) {
            if (silence >= 20.0 && !loggedStuckSilenceEpisode) {
                char gain[32];
                std::snprintf(gain, sizeof gain, "%.2f", inputs.softwareMaster.gain);
                log(seconds1(silence) + "s silence: holding zero-CPU silent standby for SW Master Volume blast guard (muted=" +
                    (inputs.softwareMaster.muted ? "true" : "false") + ", gain=" + gain + ")");
                loggedStuckSilenceEpisode = true;
            }
        } else if (silence >= 36.0 && holders.empty()) {
            const std::string name = outputName();
            // No process holds the output open, so the list of tolerated holders from an earlier
            // release is outdated.
            ignoredSilentHolderOIDs.clear();
            loggedStuckSilenceEpisode = false;
            stepDownAdaptiveBufferIfStable(now);
            if (!autoStartAllowed()) {
                log(seconds1(silence) + "s silence -> sleeping main tap on '" + name + "'");
                releaseMain();
            } else if (!mainPipeline.isHotUpdating) {
                // Parking now would orphan the hot update's completion; a later tick parks.
                log(seconds1(silence) + "s silence -> arming TapAutoStart zero-CPU standby on '" + name + "'");
                armTapAutoStartStandby(mainPipeline.targetDeviceID, name);
            }
            mainQuiet = true;
        } else if (silence >= 36.0 && inputs.equalizer.eqBypass && !silentHoldersNeedMixerProcessing(holders)) {
            const std::string name = outputName();
            log(seconds1(silence) + "s silence (EQ off, no mixer rule on silent holder: " + holderNames(holders) +
                ") -> sleeping main tap on '" + name + "'");
            // Remembers which open but silent streams were accepted at this release.
            ignoredSilentHolderOIDs = holders;
            loggedStuckSilenceEpisode = false;
            stepDownAdaptiveBufferIfStable(now);
            releaseMain();
            mainQuiet = true;
        } else if (silence >= 20.0 && !holders.empty() && !loggedStuckSilenceEpisode) {
            // Logged once per episode. On later ticks the flag makes this branch fail, so the plan
            // check below gets its turn even while a holder keeps the tap.
            log(seconds1(silence) + "s silence: holding zero-CPU silent standby while " + holderNames(holders) +
                " keeps CoreAudio output stream open (sleeps immediately once stream stops)");
            loggedStuckSilenceEpisode = true;
        } else if (silence >= 2.0) {
            // From two seconds of silence the tap layout is compared with a fresh plan, since a
            // rebuild is least noticeable when nothing plays.
            const PipelinePlan plan = computePipelinePlan(planInputs(), mainPipeline.targetUID, devices, {});
            std::vector<std::string> desiredKeys;
            for (const AudioAppInfo& app : plan.splitApps) desiredKeys.push_back(app.appKey);
            // The system group goes last, matching the order of tapAppKeys; in any other position
            // the comparison would report a change on each tick.
            desiredKeys.emplace_back(AudioAppInfo::systemGroupKey);
            const bool planChanged = !plan.needsMain || desiredKeys != mainPipeline.tapAppKeys;
            // During a hot update reconciliation comes straight back here through its tail;
            // the update's completion reconciles instead.
            if (planChanged && mainPipeline.isHotUpdating) mainPipeline.needsReconcileAfterHotUpdate = true;
            else if (planChanged) reconcilePipelines(false);
        }
    }

    // A starting route has no meaningful silence yet, so it counts as busy and is skipped in the
    // loop.
    bool routeBusy = std::any_of(routePipelines.begin(), routePipelines.end(),
                                 [](const auto& e) { return e.second->isStarting; });
    for (const auto& [uid, routePtr] : routePipelines) {
        RoutePipeline& route = *routePtr;
        if (route.aggID == ca::noObject || route.isStarting) continue;
        const double silence = silenceOf(*route.dsp, route.sampleRate);
        // An application with running output that belongs to one of the route's taps keeps the
        // route awake, even if it has been silent for longer than 24 s.
        const bool held = std::any_of(inputs.mixer.apps.begin(), inputs.mixer.apps.end(), [&](const AudioAppInfo& a) {
            return a.isRunningOutput &&
                   std::find(route.tapAppKeys.begin(), route.tapAppKeys.end(), a.appKey) != route.tapAppKeys.end();
        });
        // A route silent for between 6 and 24 s is neither torn down nor busy, so it does not
        // stand in the way of soft standby.
        if (!held && silence >= 24.0) {
            log(seconds1(silence) + "s silence -> sleeping route tap on '" + route.deviceInfo.name + "'");
            stepDownRouteAdaptiveBufferIfStable(route, now);
            teardownRoutePipeline(route, false);
            // Set on the route after its teardown, so teardownRoutePipeline must leave the map
            // entry in place; this also keeps the surrounding iteration valid.
            route.isSleeping = true;
        } else if (silence < 6.0) {
            routeBusy = true;
        }
    }

    // Nothing is left to time once the main tap is released or parked and no route is live or
    // starting. The timer stops here, and waking is up to the listeners.
    if ((mainPipeline.aggID == ca::noObject || mainIsAutoStartStandby()) && !mainIsStarting() &&
        !anyRouteLiveOrStarting()) {
        isInSoftSilentStandby_ = false;
        setSoftStandbyWakeArmed(false);
        stopIdleTimer();
        // A parked aggregate already has its own wake listener, so the one on the output device is
        // managed only when the main tap was released or absent.
        if (!mainIsAutoStartStandby()) {
            if (lastPlanNeedsMain && mainPipeline.targetDeviceID != ca::noObject)
                installRunningSomewhereListener(mainPipeline.targetDeviceID);
            else removeRunningListener();
        }
        updateActivityAssertion(false);
        publishEngineState();
        return;
    }
    // One busy part is enough to leave soft standby: the main pipeline and the routes must have
    // been quiet together before it is entered.
    if (!mainQuiet || routeBusy || mainIsStarting()) exitSoftSilentStandby();
    else enterSoftSilentStandby();
}

} // namespace tavrix
