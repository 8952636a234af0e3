// The engine's property listeners: the system object, the main output device and its
// sub-devices, each route's target device, and the aggregates and taps of the running
// pipelines. A block runs on the HAL-event queue, where it at most invalidates the device
// cache or reads one property, and hops to the main thread with what it captured; the
// reaction there first checks that the notification still concerns what it was made for.
#include "Tavrix/Engine/ProcessTapEngine.hpp"

#include "Platform/Dispatch/Clock.hpp"
#include "Tavrix/Devices/AudioDeviceEnumeration.hpp"
#include "Tavrix/Devices/AudioObjectProperties.hpp"
#include "Tavrix/Devices/DeviceFacts.hpp"
#include "Tavrix/Devices/DeviceLabels.hpp"
#include "Tavrix/Devices/HogMode.hpp"
#include "Tavrix/Devices/NominalSampleRate.hpp"
#include "Tavrix/Devices/OutputAggregateTarget.hpp"
#include "Tavrix/Devices/PreferredStereoChannels.hpp"
#include "Tavrix/Devices/TapFormatDetails.hpp"
#include "TavrixShared/Services/PrivacyRedactor.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <numeric>

namespace tavrix {

namespace ca = coreaudio;

namespace {

using Engine = ProcessTapEngine;
using Reaction = std::function<void(Engine&)>;

// Fixed to two decimals for the log, so 0.2 prints as "0.20" and 0.35 as "0.35".
std::string delayText(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", seconds);
    return text;
}

/// A rate the way a Double prints by default: the shortest exact digits, "48000.0".
std::string doubleText(double value) {
    // The shortest exact form of a double needs about 24 characters, so 64 leave ample room.
    char text[64];
    const auto [end, error] = std::to_chars(text, text + sizeof text, value);
    std::string s(text, error == std::errc() ? end : text);
    // A whole number comes out of to_chars without a point, so 48000 gets ".0" here. Text that
    // already has a point or an exponent, such as "1e+05", stays as it is, and so do infinity and
    // NaN.
    if (std::isfinite(value) && s.find_first_of(".e") == std::string::npos) s += ".0";
    return s;
}

// Cuts the fraction off instead of rounding: 44099.9 gives "44099". Infinity and NaN give "0",
// because converting them to an integer is undefined.
std::string wholeNumberText(double value) {
    return std::isfinite(value) ? std::to_string(static_cast<long long>(value)) : "0";
}

// The values 2 and 6 give "[2, 6]"; an empty list gives "[]".
std::string listText(const std::vector<std::uint32_t>& values) {
    std::string s = "[";
    for (std::size_t i = 0; i < values.size(); ++i) s += (i ? ", " : "") + std::to_string(values[i]);
    return s + "]";
}

// A reported count of zero is kept as one channel. Remembering and comparing both go through here,
// so a tap that keeps reporting zero does not look changed.
std::uint32_t storedChannels(std::uint32_t channels) { return channels == 0 ? 1 : channels; }

/// A block that hops to the main thread and runs `reaction` while the engine exists.
ca::ListenerBlock hopToMain(std::weak_ptr<Engine> weak, Reaction reaction) {
    // The block holds the engine weakly, so a registered listener does not keep it alive. The
    // reaction is copied into each hop, since the block may be called many times.
    return ca::makeListenerBlock([weak = std::move(weak), reaction = std::move(reaction)](std::uint32_t,
                                                                                          const ca::PropertyAddress*) {
        dispatch::Queue::main().async([weak, reaction] {
            // The lock is taken on the main thread and held during the reaction, so the engine
            // cannot go away halfway; a hop that arrives after its end does nothing.
            if (auto self = weak.lock()) reaction(*self);
        });
    });
}

// A registration that fails adds no token and is not reported, so the caller's other listeners are
// still installed and the vector holds only real registrations.
void addListener(std::vector<AudioListenerToken>& into, ca::AudioObjectID object, ca::Selector selector,
                 ca::Scope scope, const dispatch::Queue& queue, ca::ListenerBlock block) {
    if (auto token = AudioListenerToken::add(object, {selector, scope, ca::mainElement}, queue, std::move(block)))
        into.push_back(std::move(*token));
}

void addOne(std::optional<AudioListenerToken>& into, ca::Selector selector, const dispatch::Queue& queue,
            ca::ListenerBlock block) {
    // A second install call is a no-op, which keeps one registration per slot. After a failed
    // registration the slot stays empty, so a later call tries again.
    if (into) return;
    into = AudioListenerToken::add(ca::systemObject, {selector, ca::scope::global, ca::mainElement}, queue,
                                   std::move(block));
}

// Health of the pipelines.

/// The overload window and buffer ladder of one pipeline, as references into its fields.
struct OverloadLadder {
    // The references write straight through to the pipeline, so a ladder must not outlive it; both
    // callers build one as a temporary for a single call.
    std::vector<double>& recent;
    double& lastLogged;
    double& lastOverload;
    std::optional<std::uint32_t>& override;
    // A copy, not a reference: the ladder reads the running buffer size but never sets it. Only a
    // rebuild can change what the pipeline actually runs with.
    std::uint32_t actual;
    double& elevatedAt;
    double& lastRebuild;
};

// What the caller has to log and do; the ladder itself neither logs nor schedules. `current` is
// filled in only once a third overload is counted, and `next` only for `raise`.
struct OverloadStep {
    bool logOverload = false;
    std::size_t recentCount = 0;
    enum class Action { none, atMaximum, atMaximumWarn, raise } action = Action::none;
    std::uint32_t current = 0;
    std::uint32_t next = 0;
};

// The highest step the ladder asks for. A pipeline may already run with more, which is why the
// test against it is "at least" and not "equal".
constexpr std::uint32_t maximumBufferFrames = 1024;

/// One overload at `now`: three within 3 s raise the buffer one step (to 512, then 1,024);
/// at 1,024 or more they only warn, at most every 30 s, because a rebuild would cost a
/// dropout without giving a larger buffer.
OverloadStep climbOverloadLadder(OverloadLadder l, double now) {
    OverloadStep step;
    l.lastOverload = now;
    // The window is judged from the newest overload. With overloads at 10.0, 11.5 and 12.9 all
    // three count; if the last comes at 13.1 instead, the first is dropped and two remain.
    std::erase_if(l.recent, [now](double t) { return now - t > 3.0; });
    l.recent.push_back(now);
    step.recentCount = l.recent.size();
    // At most one overload line every 2 s, however many arrive; the ladder goes on counting those
    // that are not logged.
    if (now - l.lastLogged >= 2.0) {
        l.lastLogged = now;
        step.logOverload = true;
    }
    if (l.recent.size() < 3) return step;
    // Emptying the window means the next step needs three new overloads. The count for the log was
    // taken before this, so it still says 3.
    l.recent.clear();
    // A larger override counts as the current size even while the pipeline still runs with less.
    // With an actual size of 256 and an override of 512, the next step is 1,024 and not 512 again.
    step.current = l.override && *l.override > l.actual ? *l.override : l.actual;
    if (step.current >= maximumBufferFrames) {
        step.action = OverloadStep::Action::atMaximum;
        // This time is shared with `raise`, so the warning also waits 30 s after the last step up.
        // After a raise at 100, a third overload at 110 gives `atMaximum` without a log line, and
        // one at 131 gives the warning.
        if (now - l.lastRebuild >= 30.0) {
            l.lastRebuild = now;
            step.action = OverloadStep::Action::atMaximumWarn;
        }
        return step;
    }
    // Examples: 256 goes to 512, while 512 and 700 both go to 1,024.
    step.next = step.current < 512 ? 512 : maximumBufferFrames;
    // The override is stored at once, before the caller's delayed rebuild, so overloads in between
    // climb from the new size.
    l.override = step.next;
    l.elevatedAt = now;
    l.lastRebuild = now;
    step.action = OverloadStep::Action::raise;
    return step;
}

/// The tap's new format when it differs from the one remembered (none remembered: changed).
std::optional<TapFormatMemory> changedTapFormat(std::map<ca::AudioObjectID, TapFormatMemory>& known,
                                                ca::AudioObjectID tap) {
    const std::optional<TapFormatDetails> format = readTapFormat(tap);
    // A format that cannot be read counts as unchanged, and the remembered one stays.
    if (!format) return std::nullopt;
    const TapFormatMemory now{format->sampleRate, storedChannels(format->channels)};
    // Rates within 1 Hz are the same, so 44100 and 44100.4 do not count as a change; the channel
    // count must match exactly.
    if (const auto it = known.find(tap); it != known.end() &&
                                         std::fabs(it->second.sampleRate - now.sampleRate) <= 1.0 &&
                                         it->second.channels == now.channels)
        return std::nullopt;
    // Stored before the caller reacts, so a repeated notification with the same format finds no
    // difference and does not schedule again.
    known[tap] = now;
    return now;
}

std::string formatText(const TapFormatMemory& f) {
    return wholeNumberText(f.sampleRate) + "Hz/" + std::to_string(f.channels) + "ch";
}

// Sets the baseline that changedTapFormat compares with. A tap whose format is unreadable or has
// no positive rate gets no entry, so its first readable notification counts as a change.
void rememberTapFormats(std::map<ca::AudioObjectID, TapFormatMemory>& known,
                        const std::vector<ca::AudioObjectID>& tapIDs) {
    for (ca::AudioObjectID tap : tapIDs) {
        if (tap == ca::noObject) continue;
        if (const auto format = readTapFormat(tap); format && format->sampleRate > 0)
            known[tap] = {format->sampleRate, storedChannels(format->channels)};
    }
}

} // namespace

// Reactions of a route's device.

void ProcessTapEngine::handleRouteDeviceAliveChanged(RoutePipeline& route, ca::AudioObjectID device,
                                                     const std::string& label) {
    // The state is read again here rather than taken from the notification, so a device that is
    // back by the time the main thread runs keeps its route. No object at all counts as gone.
    if (device != ca::noObject && deviceIsAlive(device)) return;
    log("Routed device '" + label + "' went offline -> releasing route");
    // The cache is dropped before the pipelines are reconciled, so that a lookup made there does
    // not find the lost device in it.
    invalidateOutputDeviceCache();
    teardownRoutePipeline(route, false);
    reconcilePipelines(false);
}

void ProcessTapEngine::handleRouteSampleRateChanged(RoutePipeline& route, ca::AudioObjectID device,
                                                    const std::string& label) {
    const std::optional<double> rate = nominalSampleRate(device);
    // An unreadable rate leaves the route alone, and so does one within 1 Hz of the rate the route
    // runs with.
    if (!rate || std::fabs(*rate - route.sampleRate) <= 1.0) return;
    log("Routed device '" + label + "' SR changed " + wholeNumberText(route.sampleRate) + " -> " +
        wholeNumberText(*rate) + " -> rebuilding route");
    // The wait depends on the new rate: a change to 48000 waits 0.35 s, one to 16000 waits 0.15 s.
    scheduleRouteRebuild(route, "sample rate changed", *rate > 32000 ? 0.35 : 0.15);
}

void ProcessTapEngine::handleRouteHogModeChanged(RoutePipeline& route, ca::AudioObjectID device,
                                                 const std::string& label) {
    const std::int32_t pid = hogModeOwnerPID(device);
    // Only a positive PID other than this process's own counts as an owner; a hold by this process
    // itself must not make the route yield.
    const std::optional<std::int32_t> owner =
        pid >= 1 && pid != ca::audioHardware().ownPID() ? std::optional(pid) : std::nullopt;
    if (!owner) {
        // With no owner remembered, the route had not yielded, so there is nothing to resume.
        if (!route.hogModeOwnerPID) return;
        route.hogModeOwnerPID.reset();
        log("Routed device '" + label + "' released Exclusive/Hog mode -> resuming route");
        scheduleRouteRebuild(route, "exclusive mode released", 0.25);
        return;
    }
    // A repeated notification for the same owner ends here, so the route is not torn down twice.
    if (route.hogModeOwnerPID == owner) return;
    route.hogModeOwnerPID = owner;
    log("Routed device '" + label + "' acquired in Exclusive/Hog mode (PID " + std::to_string(*owner) +
        ") -> auto-yielding route");
    // The device listeners stay, so that the release is heard; a start that began since this
    // notification had removed them.
    teardownRoutePipeline(route, true);
    if (route.deviceListeners.empty()) installRouteDeviceListeners(route, device);
}

// Nothing is compared, so every notification schedules. A burst still gives one rebuild, because
// scheduleRouteRebuild cancels the pending one and the 0.35 s start over.
void ProcessTapEngine::handleRouteActiveSubDevicesChanged(RoutePipeline& route, ca::AudioObjectID,
                                                          const std::string&) {
    scheduleRouteRebuild(route, "multi-output subdevices changed", 0.35);
}

// Reactions of the main aggregate.

void ProcessTapEngine::handleAggregateSampleRateChanged(ca::AudioObjectID aggregate) {
    const std::optional<double> rate = nominalSampleRate(aggregate);
    // The aggregate's rate is judged against the rate the pipeline was running with, so a
    // notification that only confirms that rate causes no rebuild.
    if (!rate || std::fabs(*rate - mainPipeline.sampleRate) <= 1.0) return;
    log("Aggregate sample rate changed " + doubleText(mainPipeline.sampleRate) + " -> " + doubleText(*rate) +
        " -> debounced rebuild");
    scheduleRebuild(0.15);
}

// Reactions of the main output.

void ProcessTapEngine::handleOutputSampleRateChanged(ca::AudioObjectID device) {
    const std::optional<double> rate = nominalSampleRate(device);
    if (!rate || std::fabs(*rate - mainPipeline.sampleRate) <= 1.0) return;
    // Only a step up across 32000 gets the longer wait: 16000 to 48000 waits 0.45 s, while 44100
    // to 48000 and 48000 to 16000 wait 0.2 s.
    const double delay = mainPipeline.sampleRate <= 32000 && *rate > 32000 ? 0.45 : 0.2;
    log("Sample rate changed " + doubleText(mainPipeline.sampleRate) + " -> " + doubleText(*rate) +
        " -> debounced rebuild (" + delayText(delay) + "s)");
    scheduleRebuild(delay);
}

void ProcessTapEngine::handleOutputDeviceAliveChanged(ca::AudioObjectID device) {
    if (device != ca::noObject && deviceIsAlive(device)) return;
    log("Active output device went offline -> rebuild");
    invalidateOutputDeviceCache();
    // A lost device is a new cause, so earlier failed attempts no longer count against the coming
    // rebuild.
    transientRetryCount = 0;
    scheduleRebuild(0.2);
}

void ProcessTapEngine::handleOutputDataSourceChanged(ca::AudioObjectID device) {
    log("Output data source changed (jack/route) -> refreshing profile & pipeline");
    invalidateOutputDeviceCache();
    // If the device cannot be described, the profile and the last reported values stay as they
    // were; the rebuild is scheduled either way.
    if (const std::optional<AudioDeviceInfo> info = makeAudioDeviceInfo(device)) {
        mainPipeline.isHeadphones = info->isHeadphones;
        // The equalizer state is updated now instead of with the rebuild, so the new headphone
        // setting does not wait the 0.25 s.
        mainStateBox.update(DSPStateChange::equalizer, [&](auto& s) { s.isHeadphones = info->isHeadphones; });
        // Both values are recorded before the callback, so code called from it already finds the
        // device that is being reported.
        lastReportedDeviceUID = info->uid;
        lastReportedIsHeadphones = info->isHeadphones;
        if (onOutputDeviceChanged) onOutputDeviceChanged(*info);
    }
    scheduleRebuild(0.25);
}

void ProcessTapEngine::handleOutputStreamConfigurationChanged(ca::AudioObjectID device) {
    std::vector<std::uint32_t> counts = streamConfigurationChannelCounts(device, ca::scope::output);
    // The lists are compared stream by stream, so one stream of four channels differs from two
    // streams of two although the sum is the same.
    if (counts == lastOutputStreamChannels) return;
    log("Output stream configuration changed -> " + listText(counts) + " -> debounced rebuild");
    lastOutputStreamChannels = std::move(counts);
    scheduleRebuild(0.3);
}

void ProcessTapEngine::handlePreferredStereoChannelsChanged(ca::AudioObjectID device) {
    const auto counts = streamConfigurationChannelCounts(device, ca::scope::output);
    const std::uint32_t sum = std::accumulate(counts.begin(), counts.end(), std::uint32_t(0));
    // Fewer than three channels, including none, are passed as 2; streams of 2 and 6 channels are
    // passed as 8.
    const StereoChannelPair pair = preferredStereoChannels(device, sum < 3 ? 2 : int(sum));
    if (std::pair{pair.left, pair.right} == mainPipeline.preferredStereoChannels) return;
    // Channels are logged counting from one: the pair 0 and 1 appears as 1–2. The pipeline's
    // stored pair is not changed here.
    log("Preferred stereo channels changed -> " + std::to_string(pair.left + 1) + "\u2013" +
        std::to_string(pair.right + 1) + " -> debounced rebuild");
    scheduleRebuild(0.25);
}

void ProcessTapEngine::handleActiveSubDevicesChanged(ca::AudioObjectID) {
    transientRetryCount = 0;
    log("Multi-Output active subdevices changed -> debounced rebuild");
    scheduleRebuild(0.35);
}

void ProcessTapEngine::handleDefaultOutputChanged() {
    // This listener belongs to the system object and to no device, so the check for a live engine
    // is made here rather than in the block.
    if (!isLive()) return;
    // Bluetooth outputs wait 0.38 s. The shorter delay stays when the default device or its
    // transport cannot be read.
    double delay = 0.2;
    if (const auto device = systemObjectUInt32(ca::selector::defaultOutputDevice))
        if (const auto transport = deviceTransportType(*device);
            transport && isBluetoothTransport(*transport))
            delay = 0.38;
    log("Default output changed -> debounced rebuild (" + delayText(delay) + "s)");
    transientRetryCount = 0;
    scheduleRebuild(delay);
}

// The UID finds the entry and the instance ID proves it is still the same route, so a notification
// made for an earlier route to the same device gets null. The map keeps ownership: use the pointer
// at once on the main thread and not after a teardown.
RoutePipeline* ProcessTapEngine::liveRoute(const std::string& uid, const UUID& instanceID) {
    if (!isLive()) return nullptr;
    const auto it = routePipelines.find(uid);
    return it != routePipelines.end() && it->second->instanceID == instanceID ? it->second.get() : nullptr;
}

void ProcessTapEngine::handleMainOverload() {
    const double now = dispatch::uptime();
    ++totalOverloadCount;
    const OverloadStep step =
        climbOverloadLadder({mainPipeline.recentOverloadTimestamps, mainPipeline.lastLoggedOverloadTime,
                             mainPipeline.lastOverloadUptime, mainPipeline.adaptiveBufferOverride,
                             mainPipeline.actualBufferFrames, mainPipeline.adaptiveBufferElevatedAtUptime,
                             mainPipeline.lastOverloadRebuildUptime},
                            now);
    if (step.logOverload)
        log("CoreAudio processor overload on main aggregate (recent=" + std::to_string(step.recentCount) +
            " buf=" + std::to_string(mainPipeline.actualBufferFrames) + ")");
    switch (step.action) {
    case OverloadStep::Action::none: return;
    case OverloadStep::Action::atMaximum:
        mainPipeline.overloadMaxBufferWarning = true;
        return;
    case OverloadStep::Action::atMaximumWarn:
        mainPipeline.overloadMaxBufferWarning = true;
        log("Warn: Main aggregate already at max 1024-frame buffer under sustained system load \u2014 "
            "suppressing rebuild dropout loop");
        return;
    case OverloadStep::Action::raise:
        log("Sustained audio overloads -> adaptive buffer step " + std::to_string(step.current) + " -> " +
            std::to_string(step.next) + " frames & self-healing rebuild in 0.15s");
        scheduleRebuild(0.15);
        return;
    }
}

void ProcessTapEngine::handleRouteOverload(RoutePipeline& route) {
    const double now = dispatch::uptime();
    ++totalOverloadCount;
    const OverloadStep step = climbOverloadLadder(
        {route.recentOverloadTimestamps, route.lastLoggedOverloadTime, route.lastOverloadUptime,
         route.adaptiveBufferOverride, route.actualBufferFrames, route.adaptiveBufferElevatedAtUptime,
         route.lastOverloadRebuildUptime},
        now);
    // The redacted name is used for the log lines below; device names can contain a MAC address.
    const std::string name = PrivacyRedactor::redactMACAddresses(route.deviceInfo.name);
    if (step.logOverload)
        log("CoreAudio processor overload on route '" + name + "' (recent=" +
            std::to_string(step.recentCount) + " buf=" + std::to_string(route.actualBufferFrames) + ")");
    switch (step.action) {
    case OverloadStep::Action::none: return;
    case OverloadStep::Action::atMaximum:
    case OverloadStep::Action::atMaximumWarn:
        route.overloadMaxBufferWarning = true;
        // The flag is raised on the main pipeline as well, so a reader of that one alone also
        // learns of a route at its maximum.
        mainPipeline.overloadMaxBufferWarning = true;
        if (step.action == OverloadStep::Action::atMaximumWarn)
            log("Warn: Route '" + name +
                "' already at max 1024-frame buffer under sustained system load \u2014 "
                "suppressing rebuild dropout loop");
        return;
    case OverloadStep::Action::raise:
        // No log line of its own here, because scheduleRouteRebuild logs the route together with
        // this reason.
        scheduleRouteRebuild(
            route, "overloads -> buffer " + std::to_string(step.current) + " -> " + std::to_string(step.next),
            0.15);
        return;
    }
}

// System object.

void ProcessTapEngine::installHardwareDevicesListener() {
    // The block needs no hop to the main thread: it captures the cache rather than the engine, and
    // only invalidates it.
    addOne(hardwareDevicesListener, ca::selector::devices, halEvents,
           ca::makeListenerBlock([cache = outputDeviceCache](std::uint32_t, const ca::PropertyAddress*) {
               cache->invalidate();
           }));
}

void ProcessTapEngine::installDefaultOutputListener() {
    std::weak_ptr<ProcessTapEngine> weak = weak_from_this();
    addOne(defaultOutListener, ca::selector::defaultOutputDevice, halEvents,
           ca::makeListenerBlock([cache = outputDeviceCache, weak](std::uint32_t, const ca::PropertyAddress*) {
               // Invalidated before the hop, so the main-thread reaction, which runs later, does
               // not work from the former device list.
               cache->invalidate();
               dispatch::Queue::main().async([weak] {
                   if (auto self = weak.lock()) self->handleDefaultOutputChanged();
               });
           }));
}

void ProcessTapEngine::installServiceRestartedListener() {
    std::weak_ptr<ProcessTapEngine> weak = weak_from_this();
    addOne(serviceRestartedListener, ca::selector::serviceRestarted, halEvents,
           ca::makeListenerBlock([cache = outputDeviceCache, self = &selfProcessObjectIDCache, weak](
                                     std::uint32_t, const ca::PropertyAddress*) {
               // Both caches are dropped before the hop, so handleServiceRestarted does not begin
               // with IDs looked up before the audio service restarted.
               self->invalidate();
               cache->invalidate();
               dispatch::Queue::main().async([weak] {
                   if (auto engine = weak.lock()) engine->handleServiceRestarted();
               });
           }));
}

// Main output device.

void ProcessTapEngine::installOutputDeviceListeners(ca::AudioObjectID device) {
    // Removing first makes a repeated call replace the listeners instead of doubling them; a call
    // without a device therefore just removes them.
    removeOutputDeviceListeners();
    if (device == ca::noObject) return;
    std::weak_ptr<ProcessTapEngine> weak = weak_from_this();
    // Every registration carries the output's own ID, sub-devices' hog mode too, so the
    // reaction judges the output as a whole.
    const auto on = [&](ca::AudioObjectID object, ca::Selector selector, ca::Scope scope,
                        void (Engine::*reaction)(ca::AudioObjectID)) {
        addListener(mainPipeline.deviceListeners, object, selector, scope, halEvents,
                    hopToMain(weak, [device, reaction](Engine& e) {
                        // A notification may still be queued when the output changes. It is
                        // ignored once the pipeline targets another device or the engine is no
                        // longer live.
                        if (e.isLive() && device == e.mainPipeline.targetDeviceID) (e.*reaction)(device);
                    }));
    };
    on(device, ca::selector::nominalSampleRate, ca::scope::global, &Engine::handleOutputSampleRateChanged);
    on(device, ca::selector::deviceIsAlive, ca::scope::global, &Engine::handleOutputDeviceAliveChanged);
    on(device, ca::selector::dataSource, ca::scope::output, &Engine::handleOutputDataSourceChanged);
    on(device, ca::selector::streamConfiguration, ca::scope::output,
       &Engine::handleOutputStreamConfigurationChanged);

    // Another process can take a sub-device without taking the multi-output device itself, so each
    // is watched. The device comes first and no ID is entered twice; if the target cannot be
    // resolved, only the device is watched.
    std::vector<ca::AudioObjectID> hogWatch{device};
    if (const auto target = resolveOutputAggregateTarget(device, mainPipeline.targetUID))
        for (ca::AudioObjectID sub : target->activeSubDeviceIDs)
            if (std::find(hogWatch.begin(), hogWatch.end(), sub) == hogWatch.end()) hogWatch.push_back(sub);
    for (ca::AudioObjectID watched : hogWatch)
        on(watched, ca::selector::hogMode, ca::scope::global, &Engine::evaluateOutputHogMode);

    on(device, ca::selector::preferredChannelsForStereo, ca::scope::output,
       &Engine::handlePreferredStereoChannelsChanged);
    // Only an aggregate has active sub-devices to watch. An unreadable transport type compares
    // unequal, so it gets no listener either.
    if (deviceTransportType(device) == ca::transport::aggregate)
        on(device, ca::selector::activeSubDevices, ca::scope::global, &Engine::handleActiveSubDevicesChanged);
}

void ProcessTapEngine::evaluateOutputHogMode(ca::AudioObjectID device) {
    // An owner that cannot be determined becomes -1 and is treated like a free device, so a
    // pipeline that had yielded resumes.
    const std::int32_t owner = outputHogModeOwnerPID(device, mainPipeline.targetUID).value_or(-1);
    const std::string name = audioObjectString(device, ca::selector::name, ca::scope::global).value_or("Output");
    const std::string logName = PrivacyRedactor::redactMACAddresses(name);
    if (owner > 0) {
        // One acquisition can notify several times, for instance through two sub-devices. The
        // remembered owner lets only the first stop the pipeline.
        if (mainPipeline.hogModeOwnerPID == owner) return;
        mainPipeline.hogModeOwnerPID = owner;
        log("Exclusive/Hog Mode acquired on '" + logName + "' by PID " + std::to_string(owner) +
            " -> auto-yielding cleanly");
        sleepMainTap();
        removeRunningListener();
        // The idle timer also serves the routes, so it stops only when none of them is live or
        // starting.
        if (!anyRouteLiveOrStarting()) stopIdleTimer();
        updateActivityAssertion(false);
        // The callback gets the full device name; only the log uses the redacted one.
        if (onStateChange) onStateChange(EngineState::ExclusiveBypass{name});
        return;
    }
    // Without a remembered owner the pipeline never yielded, so a notification about a free device
    // must not rebuild it.
    if (!mainPipeline.hogModeOwnerPID) return;
    mainPipeline.hogModeOwnerPID.reset();
    transientRetryCount = 0;
    log("Exclusive/Hog Mode released on '" + logName + "' -> auto-resuming pipeline");
    scheduleRebuild(0.25);
}

void ProcessTapEngine::installRunningSomewhereListener(ca::AudioObjectID device) {
    // The listener is kept when it already watches this device. If its registration failed, the
    // slot is empty and a repeated call tries again.
    if (runningListener && runningListenerDevID == device) return;
    removeRunningListener();
    if (device == ca::noObject) return;
    // Each registration gets its own token, which the block hands to handleAudioWake, so a late
    // notification from a replaced listener can be told apart. It is stored before registering, so
    // even the first notification carries the current one.
    const UUID token = UUID::random();
    runningListenerToken = token;
    runningListenerDevID = device;
    std::weak_ptr<ProcessTapEngine> weak = weak_from_this();
    runningListener = AudioListenerToken::add(
        device, {ca::selector::deviceIsRunningSomewhere, ca::scope::global, ca::mainElement}, halEvents,
        ca::makeListenerBlock([weak, device, token](std::uint32_t, const ca::PropertyAddress*) {
            // Taken on the HAL-event queue, so the time is that of the event and does not include
            // any wait for the main thread.
            const double eventUptime = dispatch::uptime();
            const auto running = audioObjectUInt32(device, ca::selector::deviceIsRunningSomewhere, ca::scope::global);
            // Only a device that is running is passed on; stopping and a failed read end here
            // without a hop.
            if (!running || *running == 0) return;
            dispatch::Queue::main().async([weak, device, token, eventUptime] {
                if (auto self = weak.lock()) self->handleAudioWake(token, device, eventUptime);
            });
        }));
}

// Routes.

void ProcessTapEngine::installRouteDeviceListeners(RoutePipeline& route, ca::AudioObjectID device) {
    // The old registrations are removed before the vector is cleared. The results are ignored,
    // because the new listeners are installed whatever happens to the old ones.
    for (const AudioListenerToken& t : route.deviceListeners)
        if (t.objectID != ca::noObject) (void)t.remove();
    route.deviceListeners.clear();
    if (device == ca::noObject) return;
    const std::string label = safeDeviceLabel(route.deviceInfo.name, route.deviceInfo.transportType);
    std::weak_ptr<ProcessTapEngine> weak = weak_from_this();
    const auto on = [&](ca::Selector selector,
                        void (Engine::*reaction)(RoutePipeline&, ca::AudioObjectID, const std::string&)) {
        // The block captures the route's UID and instance ID, not the reference, since the route
        // may be gone when the notification arrives; liveRoute looks it up again.
        addListener(route.deviceListeners, device, selector, ca::scope::global, halEvents,
                    hopToMain(weak, [uid = route.targetUID, id = route.instanceID, device, label,
                                     reaction](Engine& e) {
                        if (RoutePipeline* r = e.liveRoute(uid, id)) (e.*reaction)(*r, device, label);
                    }));
    };
    on(ca::selector::deviceIsAlive, &Engine::handleRouteDeviceAliveChanged);
    on(ca::selector::nominalSampleRate, &Engine::handleRouteSampleRateChanged);
    on(ca::selector::hogMode, &Engine::handleRouteHogModeChanged);
    if (deviceTransportType(device) == ca::transport::aggregate)
        on(ca::selector::activeSubDevices, &Engine::handleRouteActiveSubDevicesChanged);
}

void ProcessTapEngine::scheduleRouteRebuild(RoutePipeline& route, const std::string& reason, double delay) {
    // A route has at most one rebuild pending, and the latest request decides its time: 0.35 s
    // asked at 0 and then 0.15 s asked at 0.1 run once, at 0.25.
    if (route.retryWorkItem) route.retryWorkItem.cancel();
    log("Route '" + PrivacyRedactor::redactMACAddresses(route.deviceInfo.name) + "' scheduled rebuild in " +
        delayText(delay) + "s (" + reason + ")");
    std::weak_ptr<ProcessTapEngine> weak = weak_from_this();
    route.retryWorkItem = dispatch::WorkItem([weak, captured = generation, uid = route.targetUID,
                                              id = route.instanceID] {
        auto self = weak.lock();
        // A rebuild scheduled under an earlier generation of the engine is dropped, even if the
        // route still exists.
        if (!self || self->generation != captured) return;
        RoutePipeline* r = self->liveRoute(uid, id);
        if (!r) return;
        // The route is taken down first, so that the reconcile that follows starts it anew. The
        // pointer is not used after this.
        self->teardownRoutePipeline(*r, false);
        self->reconcilePipelines(false);
    });
    dispatch::Queue::main().asyncAfter(delay, route.retryWorkItem);
}

// Health of the pipelines.

void ProcessTapEngine::installMainHealthListeners(ca::AudioObjectID aggregateID,
                                                  const std::vector<ca::AudioObjectID>& tapIDs) {
    removeMainHealthListeners();
    mainPipeline.lastKnownTapFormats.clear();
    // Overloads of the former aggregate do not count against the new one. The buffer override is
    // left alone, so a step the ladder has just taken survives the rebuild that applies it.
    mainPipeline.recentOverloadTimestamps.clear();
    std::weak_ptr<ProcessTapEngine> weak = weak_from_this();
    const auto on = [&](ca::AudioObjectID object, ca::Selector selector, Reaction reaction) {
        addListener(mainPipeline.healthListeners, object, selector, ca::scope::global, halEvents,
                    hopToMain(weak, [aggregateID, reaction = std::move(reaction)](Engine& e) {
                        // Every rebuild brings a new aggregate, so a notification made for the
                        // former one, or for its taps, no longer matches and is dropped.
                        if (e.isLive() && aggregateID == e.mainPipeline.aggID) reaction(e);
                    }));
    };
    on(aggregateID, ca::selector::nominalSampleRate,
       [aggregateID](Engine& e) { e.handleAggregateSampleRateChanged(aggregateID); });
    on(aggregateID, ca::selector::processorOverload, [](Engine& e) { e.handleMainOverload(); });
    // The formats are read before the tap listeners are added, so the first notification has
    // something to compare with and a mere repeat does not rebuild.
    rememberTapFormats(mainPipeline.lastKnownTapFormats, tapIDs);
    for (ca::AudioObjectID tap : tapIDs) {
        if (tap == ca::noObject) continue;
        on(tap, ca::selector::tapFormat, [tap](Engine& e) {
            if (const auto format = changedTapFormat(e.mainPipeline.lastKnownTapFormats, tap)) {
                e.log("ProcessTap format changed -> " + formatText(*format) + " -> debounced rebuild");
                e.scheduleRebuild(0.15);
            }
        });
    }
}

void ProcessTapEngine::installRouteHealthListeners(RoutePipeline& route, ca::AudioObjectID aggregateID,
                                                   const std::vector<ca::AudioObjectID>& tapIDs) {
    for (const AudioListenerToken& t : route.healthListeners)
        if (t.objectID != ca::noObject) (void)t.remove();
    route.healthListeners.clear();
    route.lastKnownTapFormats.clear();
    route.recentOverloadTimestamps.clear();
    std::weak_ptr<ProcessTapEngine> weak = weak_from_this();
    const auto on = [&](ca::AudioObjectID object, ca::Selector selector,
                        std::function<void(Engine&, RoutePipeline&)> reaction) {
        addListener(route.healthListeners, object, selector, ca::scope::global, halEvents,
                    hopToMain(weak, [uid = route.targetUID, id = route.instanceID, aggregateID,
                                     reaction = std::move(reaction)](Engine& e) {
                        RoutePipeline* r = e.liveRoute(uid, id);
                        // The route may be the same instance and yet run a different aggregate by
                        // now, so both are checked.
                        if (r && aggregateID == r->aggID) reaction(e, *r);
                    }));
    };
    // No sample rate listener on the route's aggregate: for routes, the listener on the target
    // device watches the rate.
    on(aggregateID, ca::selector::processorOverload,
       [](Engine& e, RoutePipeline& r) { e.handleRouteOverload(r); });
    rememberTapFormats(route.lastKnownTapFormats, tapIDs);
    for (ca::AudioObjectID tap : tapIDs) {
        if (tap == ca::noObject) continue;
        on(tap, ca::selector::tapFormat, [tap](Engine& e, RoutePipeline& r) {
            // The new format is remembered on the route itself, so the same tap's format is judged
            // separately for each pipeline.
            if (const auto format = changedTapFormat(r.lastKnownTapFormats, tap))
                e.scheduleRouteRebuild(r, "tap format changed " + formatText(*format), 0.15);
        });
    }
}

} // namespace tavrix
