/*
 * Builds, runs and tears down a second capture device that measures how loud individual
 * applications are. On the main thread `reconcileSidecarMeters` picks the applications and
 * compares them with the current configuration, and `startSidecarMeters` queues
 * `buildSidecarMeters` when they differ. The build creates taps, aggregate and I/O procedure, and
 * its outcome hops back to `finishSidecarStart`, which fills the engine's record. Meanwhile the
 * I/O procedure calls `measure`, which leaves peaks and a mask of recently loud slots in atomics
 * that the main thread reads or harvests. A token taken for each start and teardown makes older
 * builds give up and their results be ignored.
 */
#include "Tavrix/Engine/SidecarMeters.hpp"

#include "Platform/CoreAudio/Dictionary.hpp"
#include "Platform/Dispatch/Clock.hpp"
#include "Platform/Dispatch/Semaphore.hpp"
#include "Tavrix/DSP/AtomicFloatWord.hpp"
#include "Tavrix/DSP/SampleCodec.hpp"
#include "Tavrix/DSP/ScopedFlushDenormals.hpp"
#include "Tavrix/Devices/AudioObjectProperties.hpp"
#include "Tavrix/Devices/BufferFrameSize.hpp"
#include "Tavrix/Devices/SelfProcessObjectIDCache.hpp"
#include "Tavrix/Devices/TapFormatDetails.hpp"
#include "Tavrix/Engine/PipelineStart.hpp"
#include "Tavrix/Engine/ProcessTapEngine.hpp"
#include "Tavrix/Engine/TapDescriptions.hpp"
#include "TavrixShared/Protocol/SharedTelemetryRegion.hpp"
#include "TavrixShared/Services/AppIdentity.hpp"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cmath>
#include <cstring>
#include <limits>
#include <set>

namespace tavrix {

namespace ca = coreaudio;

// Slots without an entry in either vector keep the defaults filled in first, so short vectors are
// accepted. A count of 30 becomes 24, which keeps every later index inside the fixed arrays.
SidecarMeterState::SidecarMeterState(int count, const std::vector<int>& bufferCounts,
                                     const std::vector<StreamSampleFormat>& formats,
                                     std::shared_ptr<SharedTelemetryRegion> region)
    : slotCount(std::clamp(count, 0, maxSlots)), sharedTelemetry(std::move(region)) {
    slotBufferCounts.fill(1);
    slotFormats.fill(StreamSampleFormat::float32);
    for (int i = 0; i < slotCount; ++i) {
        if (std::size_t(i) < bufferCounts.size()) slotBufferCounts[i] = std::max(bufferCounts[i], 1);
        if (std::size_t(i) < formats.size()) slotFormats[i] = formats[i];
    }
}

// The bound is `maxSlots`, not `slotCount`: without a region, an unused slot reads its initial
// zero word.
float SidecarMeterState::peak(int slot) const {
    if (slot < 0 || slot >= maxSlots) return 0;
    if (sharedTelemetry) return sharedTelemetry->peekSidecarSlotPeaks(maxSlots)[std::size_t(slot)];
    return std::bit_cast<float>(privatePeakBits[std::size_t(slot)].load(std::memory_order_relaxed));
}

namespace {

/// The largest finite magnitude of the buffer's samples.
float bufferPeak(const ca::AudioBuffer& b, StreamSampleFormat f) noexcept TAVRIX_NONBLOCKING {
    const auto* bytes = static_cast<const unsigned char*>(b.data);
    // Must come before the division below, since an unsupported format has no sample width to
    // divide by.
    if (f == StreamSampleFormat::unsupported) return 0;
    const std::size_t width = std::size_t(bytesPerSample(f));
    // Rounds down, so a trailing partial sample is never read: 10 bytes of float32 give 2 samples.
    const std::size_t n = b.dataByteSize / width;
    float m = 0;
    if (f == StreamSampleFormat::float32) {
        // The vector form first; a non-finite sample makes it fall back to the scalar scan.
        const auto* samples = static_cast<const float*>(b.data);
        float fast = 0;
        // `std::max` keeps its first argument when the comparison is false, so a NaN sample leaves
        // `fast` as it was. An infinity sticks, and it is what sends the buffer to the scan below.
        for (std::size_t i = 0; i < n; ++i) fast = std::max(fast, std::fabs(samples[i]));
        if (std::isfinite(fast)) return fast;
    }
    for (std::size_t i = 0; i < n; ++i) {
        const float v = std::fabs(decodeSample(bytes + i * width, f));
        // The finite test drops an infinity without losing the other samples: 0.2, inf, 0.5 gives
        // 0.5.
        if (std::isfinite(v) && v > m) m = v;
    }
    return m;
}

} // namespace

// Buffers are dealt out to slots in order, so the slot order must match the order of the
// aggregate's taps. With counts 2, 1, 2 and only four buffers, slot 0 takes buffers 0 and 1, slot
// 1 takes 2, and slot 2 takes 3 alone. A null list measures nothing but still counts as a
// callback.
void SidecarMeterState::measure(const ca::AudioBufferList* inputData) noexcept TAVRIX_NONBLOCKING {
    std::uint32_t mask = 0;
    const std::uint32_t buffers = inputData ? inputData->numberBuffers : 0;
    std::uint32_t b = 0;
    for (int j = 0; j < slotCount && b < buffers; ++j) {
        // Capped at the buffers actually delivered, so a list shorter than the configured counts
        // is not read past its end.
        const std::uint32_t end = std::min<std::uint32_t>(b + std::uint32_t(std::max(slotBufferCounts[j], 1)), buffers);
        float slotPeak = 0;
        for (; b < end; ++b) {
            const ca::AudioBuffer& buffer = inputData->buffers[b];
            if (buffer.data && buffer.dataByteSize > 0) slotPeak = std::max(slotPeak, bufferPeak(buffer, slotFormats[j]));
        }
        // A silent slot writes nothing; its word keeps the highest peak so far until someone
        // resets it.
        if (!(slotPeak > 0) || !std::isfinite(slotPeak)) continue;
        if (sharedTelemetry) sharedTelemetry->raiseSidecarSlotPeak(j, slotPeak);
        else mergeMaximumFloatBits(privatePeakBits[std::size_t(j)], slotPeak);
        // The bit test keeps the shift within the 32-bit mask. The comparison is strict, so
        // exactly 0.005 sets no bit.
        if (slotPeak > recentPeakThreshold && j < 32) mask |= 1u << j;
    }
    // The plain load spares an atomic read-modify-write on cycles where the bits are already set.
    // If the harvest clears the mask just after the load, a slot that is still loud sets its bit
    // again next cycle.
    if (mask != 0 && (atomicCoreRecentPeakSlotMask.load(std::memory_order_relaxed) & mask) != mask)
        atomicCoreRecentPeakSlotMask.fetch_or(mask, std::memory_order_relaxed);
    // A separate load and store replaces an atomic add, which is enough only while the I/O thread
    // is the sole writer.
    atomicCallbackCount.store(atomicCallbackCount.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
}

ca::OSStatus sidecarMeterIOProc(ca::AudioObjectID, const ca::AudioTimeStamp*, const ca::AudioBufferList* inputData,
                                const ca::AudioTimeStamp*, ca::AudioBufferList* outputData, const ca::AudioTimeStamp*,
                                void* clientData) noexcept TAVRIX_NONBLOCKING {
    // The output is zeroed even without client data, so the aggregate never plays leftover buffer
    // contents.
    if (outputData)
        for (std::uint32_t i = 0; i < outputData->numberBuffers; ++i) {
            ca::AudioBuffer& b = outputData->buffers[i];
            if (b.data && b.dataByteSize > 0) std::memset(b.data, 0, b.dataByteSize);
        }
    if (clientData) {
        const ScopedFlushDenormals flush;
        static_cast<SidecarMeterState*>(clientData)->measure(inputData);
    }
    return ca::status::ok;
}

namespace {

void configureMeterTap(ca::TapDescription& d, std::string name) {
    d.name = std::move(name);
    d.isPrivate = true;
    d.mixdown = true;
    // Unmuted means the tapped application keeps playing to its own output while it is measured.
    d.muteBehavior = ca::TapMuteBehavior::unmuted;
    d.processRestoreEnabled = false;
}

// Sorting has to come first because `std::unique` removes only neighbouring duplicates: 7, 3, 7
// becomes 3, 7. Signatures rely on this form to compare equal whatever order the process IDs
// arrived in.
std::vector<std::uint32_t> sortedUnique(std::vector<std::uint32_t> v) {
    std::sort(v.begin(), v.end());
    v.erase(std::unique(v.begin(), v.end()), v.end());
    return v;
}

} // namespace

// The token is checked again between the slow steps, so a start or teardown issued meanwhile stops
// this build early. Until the handover at the end, what is created belongs to `made`, and each
// exit after a creation has to destroy it.
SidecarStartOutcome buildSidecarMeters(const SidecarStartRequest& request, SidecarMeterCoordinator& coordinator) {
    using Outcome = SidecarStartOutcome;
    ca::AudioHardware& hw = ca::audioHardware();
    // The previous sidecar goes before the first token check, so even a stale request clears it.
    destroyPipelineHandles(coordinator.handles.pipeline);
    coordinator.handles.pipeline.tapIDs.clear();
    // Released only after the handles are destroyed, because the old I/O procedure holds a raw
    // pointer to this state.
    coordinator.handles.stateRef.reset();

    const auto valid = [&] { return coordinator.isTokenValid(request.opToken); };
    LivePipelineHandles made;
    const auto abandon = [&] {
        destroyPipelineHandles(made);
        return Outcome{Outcome::Cancelled{}};
    };
    // Nothing has been created yet, so there is nothing to abandon.
    if (!valid()) return Outcome{Outcome::Cancelled{}};

    // Process objects that no later tap may capture. It starts with this process itself, when its
    // ID is known, and grows with each tapped application.
    std::vector<std::uint32_t> excluded;
    if (request.selfProcessObjectIDCache)
        if (const auto own = request.selfProcessObjectIDCache->currentProcessObjectID()) excluded.push_back(*own);

    ca::Dictionary subTaps = ca::Dictionary::array();
    std::vector<std::string> keys;
    std::vector<int> bufferCounts;
    std::vector<StreamSampleFormat> formats;
    // Each call adds one entry to the tap list, the sub-tap array and the three vectors, so one
    // index means the same slot in all of them. Adding to one alone would credit peaks to the
    // wrong application.
    const auto append = [&](const CreatedTap& tap, const std::string& key) {
        const auto format = readTapFormat(tap.id);
        made.tapIDs.push_back(tap.id);
        subTaps.push_back(ca::Dictionary{{"uid", tap.uid}, {"drift", true}});
        keys.push_back(key);
        // Non-interleaved audio arrives as one buffer per channel, so a stereo tap of that kind
        // takes 2 buffers and an interleaved one 1. A format that can't be read is treated as one
        // float32 buffer.
        bufferCounts.push_back(format && format->isNonInterleaved ? int(std::max<std::uint32_t>(format->channels, 1)) : 1);
        formats.push_back(format ? format->sampleFormat : StreamSampleFormat::float32);
    };

    for (const auto& app : request.apps) {
        if (!valid()) return abandon();
        std::vector<std::uint32_t> ids;
        // A process listed under two applications is measured only for the first one that got a
        // tap.
        for (std::uint32_t id : sortedUnique(app.processObjectIDs))
            if (std::find(excluded.begin(), excluded.end(), id) == excluded.end()) ids.push_back(id);
        if (ids.empty()) continue;
        ca::TapDescription d = ca::TapDescription::stereoMixdown(ids);
        configureMeterTap(d, std::string(AppIdentity::appName) + " Meter (" + app.appKey + ")");
        const CreatedTap tap = createProcessTap(d);
        // A skipped application takes no slot and later ones move up: if B fails among A, B and C,
        // the keys are A and C in slots 0 and 1. This is why the success record returns its own
        // key list.
        if (!tap.ok()) continue;
        append(tap, app.appKey);
        excluded.insert(excluded.end(), ids.begin(), ids.end());
    }
    // The System meter is not built on its own; without an application tap there is no sidecar.
    if (made.tapIDs.empty()) return Outcome{Outcome::NoTaps{}};
    if (!valid()) return abandon();

    // Leaves room for the System slot: 23 application taps plus this one fill the 24 slots of
    // `SidecarMeterState`.
    if (request.includeSystemMeter && made.tapIDs.size() <= 23) {
        std::vector<std::uint32_t> rest = request.restExcludeOIDs;
        rest.insert(rest.end(), excluded.begin(), excluded.end());
        ca::TapDescription d = ca::TapDescription::stereoGlobalExcluding(sortedUnique(std::move(rest)));
        configureMeterTap(d, std::string(AppIdentity::appName) + " Meter (System)");
        // Failure here is tolerated; the application meters go on without a System slot.
        if (const CreatedTap tap = createProcessTap(d); tap.ok())
            append(tap, std::string(AudioAppInfo::systemGroupKey));
    }
    if (!valid()) return abandon();

    ca::Dictionary description = ca::Dictionary::object();
    description["name"] = std::string(AppIdentity::appName) + " Sidecar Meter";
    // The UUID makes every build's UID distinct, and the prefix is what `drainSidecarMeters` looks
    // for when it must verify ownership.
    description["uid"] = std::string(AppIdentity::aggregateUIDPrefix) + ".meter." + ca::newUUIDString();
    description["private"] = true;
    description["stacked"] = false;
    description["tapautostart"] = true;
    description["taps"] = subTaps;
    const ca::OSStatus aggregateStatus = hw.createAggregateDevice(description, made.aggID);
    if (aggregateStatus != ca::status::ok || made.aggID == ca::noObject) {
        // An ID returned along with an error is destroyed directly and then cleared, so the shared
        // cleanup below deals only with the taps.
        if (made.aggID != ca::noObject) (void)hw.destroyAggregateDevice(made.aggID);
        made.aggID = ca::noObject;
        destroyPipelineHandles(made);
        return Outcome{Outcome::Failed{"aggErr=" + std::to_string(aggregateStatus)}};
    }
    if (!valid()) return abandon();

    // 1024 frames is a wish, fitted to what the device accepts. The result of setting it is
    // ignored, as metering works with another size too.
    const std::uint32_t frames = clampBufferFrameSize(made.aggID, 1024);
    (void)setAudioObjectUInt32(made.aggID, ca::selector::bufferFrameSize, ca::scope::global, frames);
    // Has to exist before the I/O procedure is created, which receives its raw pointer as client
    // data. This local reference keeps it alive until the coordinator takes one.
    auto state = std::make_shared<SidecarMeterState>(int(keys.size()), bufferCounts, formats, request.sharedTelemetry);

    const ca::OSStatus ioStatus = hw.createIOProcID(made.aggID, sidecarMeterIOProc, state.get(), made.ioProcID);
    if (ioStatus != ca::status::ok || made.ioProcID == 0) {
        made.ioProcID = 0;
        destroyPipelineHandles(made);
        return Outcome{Outcome::Failed{"ioErr=" + std::to_string(ioStatus)}};
    }
    if (!valid()) return abandon();

    SharedTelemetryRegion* region = request.sharedTelemetry.get();
    if (region) {
        // Done before the device starts: a reset afterwards could wipe peaks from the first
        // cycles, and those peaks would appear under the old generation.
        region->resetSidecarSlotPeaks();
        region->setSidecarSlotTopologyGeneration(request.slotTopologyGeneration);
    }
    const ca::OSStatus startStatus = hw.startDevice(made.aggID, made.ioProcID);
    if (startStatus != ca::status::ok) {
        if (region) region->setSidecarSlotTopologyGeneration(0);
        // Not started: nothing to stop, only the procedure to destroy.
        (void)hw.destroyIOProcID(made.aggID, made.ioProcID);
        // Cleared so that the cleanup does not stop or destroy the procedure a second time.
        made.ioProcID = 0;
        destroyPipelineHandles(made);
        return Outcome{Outcome::Failed{"startErr=" + std::to_string(startStatus)}};
    }
    // The device is already running here, so a cancelled build destroys the full set of handles
    // and then takes back the generation it published.
    if (!valid()) {
        destroyPipelineHandles(made);
        if (region) region->setSidecarSlotTopologyGeneration(0);
        return Outcome{Outcome::Cancelled{}};
    }
    // From here on the coordinator owns the objects, and the next build or drain destroys them.
    // Its state reference keeps the I/O procedure's client data valid.
    coordinator.handles.pipeline = made;
    coordinator.handles.stateRef = state;
    return Outcome{SidecarStartSuccess{request.opToken, request.slotTopologyGeneration, made.aggID, made.tapIDs,
                                       std::move(keys), std::move(state)}};
}

void drainSidecarMeters(SidecarMeterCoordinator& coordinator, bool verifyOwnership, SharedTelemetryRegion* region) {
    LivePipelineHandles& h = coordinator.handles.pipeline;
    if (verifyOwnership) {
        // An aggregate ID that is unset, or whose UID can't be read, gives no value and so counts
        // as not ours.
        const auto uid = h.aggID != ca::noObject ? audioObjectString(h.aggID, ca::selector::deviceUID, ca::scope::global)
                                                 : std::nullopt;
        if (uid && uid->rfind(AppIdentity::aggregateUIDPrefix, 0) == 0) {
            destroyPipelineHandles(h);
        } else {
            // The IDs may now name other objects, so they are forgotten without being destroyed.
            h.aggID = ca::noObject;
            h.ioProcID = 0;
        }
    } else {
        destroyPipelineHandles(h);
    }
    h.tapIDs.clear();
    // Must stay after the destruction above, for the I/O procedure reads this state through a raw
    // pointer.
    coordinator.handles.stateRef.reset();
    if (region) {
        region->setSidecarSlotTopologyGeneration(0);
        region->resetSidecarSlotPeaks();
    }
}

// Changes only the main thread's record. The Core Audio objects stay with the coordinator's
// handles until a job on the sidecar queue destroys them.
void SidecarMeterRecord::forgetLive() {
    activeSignature.reset();
    aggID = ca::noObject;
    tapIDs.clear();
    tapAppKeys.clear();
    slotTopologyGeneration = 0;
    activeState.reset();
}

// Asked before a build is queued and again when its result arrives, since any of these conditions
// can change in between.
bool ProcessTapEngine::isSidecarWanted() const {
    return desiredOn_ && wakeStateMachine.state.isWakeProbingOrAwake() && inputs.mixer.mixerEnabled &&
           inputs.mixer.liveAllAppMeters && inputs.mixer.popoverVisible;
}

// Can be called repeatedly: an unchanged selection returns without touching the running sidecar.
// `splitApps` and the two exclude lists name what is measured or handled elsewhere and must not
// get a sidecar tap.
void ProcessTapEngine::reconcileSidecarMeters(const std::vector<AudioAppInfo>& splitApps,
                                              const std::vector<std::uint32_t>& routedExcludeOIDs,
                                              const std::vector<std::uint32_t>& directExcludeOIDs) {
    if (!isSidecarWanted()) return teardownSidecarMeters(false, false);
    std::set<std::string> splitKeys;
    std::set<std::uint32_t> splitOIDs;
    for (const AudioAppInfo& a : splitApps) {
        splitKeys.insert(a.appKey);
        splitOIDs.insert(a.processObjectIDs.begin(), a.processObjectIDs.end());
    }
    std::set<std::string> currentKeys(sidecar.tapAppKeys.begin(), sidecar.tapAppKeys.end());
    // The System slot is no application, so it must not count as one that is currently metered.
    currentKeys.erase(std::string(AudioAppInfo::systemGroupKey));
    std::optional<std::string> frontmost;
    if (const auto app = workspace.frontmostApplication()) frontmost = app->bundleIdentifier;

    SidecarSelection selection =
        selectSidecarApps(splitKeys, splitOIDs, routedExcludeOIDs, directExcludeOIDs, currentKeys, frontmost);
    if (selection.apps.empty()) return teardownSidecarMeters(false, false);

    SidecarSignature signature;
    for (const AudioAppInfo& a : selection.apps) {
        signature.appKeys.push_back(a.appKey);
        signature.apps.push_back({a.appKey, sortedUnique(a.processObjectIDs)});
    }
    if (selection.includeSystemMeter) signature.appKeys.emplace_back(AudioAppInfo::systemGroupKey);
    signature.restExcludeOIDs = selection.restExcludeOIDs;
    // The signature alone is not enough: it must also belong to a live or starting sidecar. A
    // failed start clears the signature, so the next call with the same selection tries again.
    if (sidecar.activeSignature == signature && (sidecar.aggID != ca::noObject || sidecar.isStarting)) return;
    startSidecarMeters(selection, std::move(signature));
}

namespace {

// Catches a process that runs with an output device although its application is not flagged as
// running. An unreadable running state counts as not running, an unreadable input state as not
// recording.
bool processPlaysWithoutRecording(ca::AudioObjectID id) {
    if (id == ca::noObject) return false;
    const auto running = audioObjectUInt32(id, ca::selector::processIsRunning, ca::scope::global);
    if (!running || *running == 0) return false;
    const auto input = audioObjectUInt32(id, ca::selector::processIsRunningInput, ca::scope::global);
    if (input && *input != 0) return false;
    std::uint32_t size = 0;
    // The property is an array of 4-byte object IDs, so a size of at least 4 means at least one
    // output device.
    return ca::audioHardware().getPropertyDataSize(id, {ca::selector::processDevices, ca::scope::output}, size) ==
               ca::status::ok &&
           size >= 4;
}

std::string trimmedLower(std::string s) {
    const auto space = [](unsigned char c) { return std::isspace(c) != 0; };
    s.erase(s.begin(), std::find_if_not(s.begin(), s.end(), space));
    s.erase(std::find_if_not(s.rbegin(), s.rend(), space).base(), s.end());
    // The cast matters because `std::tolower` is undefined for negative `char` values, which bytes
    // above 127 can be.
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

} // namespace

// Works in three steps: drop applications already covered, rank the rest and cut at the limit,
// then list the processes that the System tap must leave out. An empty result tells the caller to
// tear down.
ProcessTapEngine::SidecarSelection ProcessTapEngine::selectSidecarApps(
    const std::set<std::string>& splitKeys, const std::set<std::uint32_t>& splitOIDs,
    const std::vector<std::uint32_t>& routedExcludeOIDs, const std::vector<std::uint32_t>& directExcludeOIDs,
    const std::set<std::string>& currentKeys, const std::optional<std::string>& frontmost) const {
    if (!inputs.mixer.mixerEnabled || !inputs.mixer.liveAllAppMeters || !inputs.mixer.popoverVisible) return {};
    std::set<std::uint32_t> taken(routedExcludeOIDs.begin(), routedExcludeOIDs.end());
    taken.insert(directExcludeOIDs.begin(), directExcludeOIDs.end());
    taken.insert(splitOIDs.begin(), splitOIDs.end());

    struct Candidate {
        const AudioAppInfo* app;
        int priority;
    };
    std::vector<Candidate> candidates;
    for (const AudioAppInfo& a : inputs.mixer.apps) {
        if (a.isSystemGroup || inputs.mixer.excludedAppKeys.count(a.appKey) || splitKeys.count(a.appKey)) continue;
        // An application stays eligible as long as at least one of its processes is not taken.
        std::vector<std::uint32_t> free;
        for (std::uint32_t id : a.processObjectIDs)
            if (!taken.count(id)) free.push_back(id);
        if (free.empty()) continue;
        // Lower is better. Level 3 keeps an application that is metered now but has gone idle, so
        // a pause in playback does not by itself force a rebuild; an idle application without a
        // meter is dropped.
        int priority;
        if (a.isRunningOutput) priority = 0;
        else if (a.isRunningInput) priority = 1;
        else if (std::any_of(free.begin(), free.end(), processPlaysWithoutRecording)) priority = 2;
        else if (currentKeys.count(a.appKey)) priority = 3;
        else continue;
        candidates.push_back({&a, priority});
    }
    if (candidates.empty()) return {};

    const std::string front = frontmost ? trimmedLower(*frontmost) : std::string();
    const auto lower = [](std::string s) {
        for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
        return s;
    };
    const auto pinned = [&](const std::string& key) {
        const auto it = inputs.mixer.rules.find(key);
        return it != inputs.mixer.rules.end() && it->second.isPinned.value_or(false);
    };
    // Each rule decides only when it separates the two; the first that does wins.
    const auto before = [&](const Candidate& x, const Candidate& y) {
        const std::string& a = x.app->appKey;
        const std::string& b = y.app->appKey;
        // For example, if two applications both have priority 0 and neither peaked recently, the
        // frontmost one wins even when the other is pinned, because the pin is looked at later.
        if (x.priority != y.priority) return x.priority < y.priority;
        const bool pa = recentlyPeakingAppUptimes.count(a) != 0, pb = recentlyPeakingAppUptimes.count(b) != 0;
        if (pa != pb) return pa;
        if (!front.empty()) {
            const bool fa = lower(a) == front, fb = lower(b) == front;
            if (fa != fb) return fa;
        }
        const bool ma = isMultiProcessAppFamily(a), mb = isMultiProcessAppFamily(b);
        // Multi-process families rank behind ordinary applications, hence the negation.
        if (ma != mb) return !ma;
        const bool ra = pinned(a), rb = pinned(b);
        if (ra != rb) return ra;
        // Prefers applications that already have a meter, so near ties don't swap members and
        // cause a rebuild.
        if (!currentKeys.empty()) {
            const bool ca_ = currentKeys.count(a) != 0, cb = currentKeys.count(b) != 0;
            if (ca_ != cb) return ca_;
        }
        // The key settles what is left, so the ranking does not depend on the order of the input
        // list.
        return a < b;
    };
    std::stable_sort(candidates.begin(), candidates.end(), before);
    if (candidates.size() > std::size_t(maxSidecarAppMeters)) candidates.resize(maxSidecarAppMeters);

    SidecarSelection selection;
    for (const Candidate& c : candidates) selection.apps.push_back(*c.app);
    // Ranking decides who gets in, the key decides the slot. Two applications trading ranks
    // therefore leave the signature equal and the sidecar running.
    std::sort(selection.apps.begin(), selection.apps.end(),
              [](const AudioAppInfo& a, const AudioAppInfo& b) { return a.appKey < b.appKey; });
    // Applications cut by the limit are not added here, so their sound can still show in the
    // System meter.
    std::vector<std::uint32_t> rest(taken.begin(), taken.end());
    for (const AudioAppInfo& a : selection.apps) rest.insert(rest.end(), a.processObjectIDs.begin(), a.processObjectIDs.end());
    selection.restExcludeOIDs = sortedUnique(std::move(rest));
    selection.includeSystemMeter = true;
    return selection;
}

void ProcessTapEngine::startSidecarMeters(const SidecarSelection& selection, SidecarSignature signature) {
    // Taking a new token at once invalidates a build that is still queued or running.
    const std::uint64_t token = sidecarCoordinator->nextToken();
    // Wraps to 1 rather than 0, because 0 is published to mean that no slot layout is valid.
    const std::uint64_t generation =
        sidecar.slotTopologyCounter == std::numeric_limits<std::uint64_t>::max() ? 1 : sidecar.slotTopologyCounter + 1;
    sidecar.slotTopologyCounter = generation;
    sidecar.opToken = token;
    sidecar.isStarting = true;
    sidecar.activeSignature = std::move(signature);
    sidecar.slotTopologyGeneration = 0;
    sidecar.tapAppKeys.clear();
    sidecar.activeState.reset();
    // Withdraws the old layout right away; the build publishes the new generation just before it
    // starts the device.
    if (sharedTelemetry) sharedTelemetry->setSidecarSlotTopologyGeneration(0);

    SidecarStartRequest request;
    request.opToken = token;
    request.slotTopologyGeneration = generation;
    for (const AudioAppInfo& a : selection.apps) request.apps.push_back({a.appKey, a.processObjectIDs});
    request.includeSystemMeter = selection.includeSystemMeter;
    request.restExcludeOIDs = selection.restExcludeOIDs;
    request.sharedTelemetry = sharedTelemetry;
    request.selfProcessObjectIDCache = &selfProcessObjectIDCache;
    const std::weak_ptr<ProcessTapEngine> weak = weak_from_this();
    // The job shares the coordinator but holds the engine weakly, so pending work does not prolong
    // the engine's life. The result returns through the main queue because the record belongs to
    // the main thread.
    sidecarQueue.async([request = std::move(request), coordinator = sidecarCoordinator, weak] {
        SidecarStartOutcome outcome = buildSidecarMeters(request, *coordinator);
        dispatch::Queue::main().async([weak, outcome = std::move(outcome), token = request.opToken]() mutable {
            if (auto self = weak.lock()) self->finishSidecarStart(std::move(outcome), token);
        });
    });
}

void ProcessTapEngine::finishSidecarStart(SidecarStartOutcome outcome, std::uint64_t opToken) {
    // A newer start or teardown has since taken over the record, so this result must not change
    // it.
    if (opToken != sidecar.opToken) return;
    sidecar.isStarting = false;
    if (!isSidecarWanted()) return teardownSidecarMeters(false, false);
    if (auto* success = std::get_if<SidecarStartSuccess>(&outcome.value)) {
        sidecar.aggID = success->aggID;
        sidecar.tapIDs = success->tapIDs;
        sidecar.tapAppKeys = success->tapAppKeys;
        sidecar.slotTopologyGeneration = success->slotTopologyGeneration;
        sidecar.activeState = success->stateRef;
        log("Passive Sidecar Meter started (unmuted, tap-only, slots=" + std::to_string(sidecar.tapAppKeys.size()) +
            ", 0 impact on Main Tap)");
        return publishEngineState();
    }
    // Also clears the signature, which lets the next reconcile retry. Only `Failed` is logged; the
    // other outcomes pass silently.
    sidecar.forgetLive();
    if (sharedTelemetry) sharedTelemetry->setSidecarSlotTopologyGeneration(0);
    if (const auto* failed = std::get_if<SidecarStartOutcome::Failed>(&outcome.value))
        log("Info: Passive sidecar meter unavailable (" + failed->reason + "); main playback unaffected");
    publishEngineState();
}

void ProcessTapEngine::teardownSidecarMeters(bool waitForCompletion, bool verifyOwnership) {
    // Has to be worked out before the record is cleared, since it reads the fields that
    // `forgetLive` resets. A caller that waits always gets a drain job, even with nothing recorded
    // as live.
    const bool live = sidecar.aggID != ca::noObject || !sidecar.tapIDs.empty() || sidecar.isStarting ||
                      sidecar.slotTopologyGeneration != 0 || !sidecar.tapAppKeys.empty() || waitForCompletion;
    sidecar.opToken = sidecarCoordinator->nextToken();
    // Last chance to collect the loud slots, as the keys and the state are dropped next.
    if (sidecar.activeState && !sidecar.tapAppKeys.empty())
        harvestSidecarPeaks(*sidecar.activeState, dispatch::uptime());
    sidecar.forgetLive();
    sidecar.isStarting = false;
    if (sharedTelemetry) {
        sharedTelemetry->setSidecarSlotTopologyGeneration(0);
        sharedTelemetry->resetSidecarSlotPeaks();
    }
    if (!live) return;

    // Shared with the job, so a drain that finishes after the timeout still has a semaphore to
    // signal.
    auto done = waitForCompletion ? std::make_shared<dispatch::Semaphore>() : nullptr;
    // The job holds its queue, so the drain runs even when the engine is gone by then.
    sidecarQueue.async([queue = sidecarQueue, coordinator = sidecarCoordinator, telemetry = sharedTelemetry,
                        verifyOwnership, done] {
        drainSidecarMeters(*coordinator, verifyOwnership, telemetry.get());
        if (done) done->signal();
    });
    if (done && !done->waitFor(sidecarTeardownTimeout))
        log("Warn: Passive sidecar meter teardown timed out during shutdown (0.5s)");
}

// While the flag is set no token is valid, not even a fresh one. The new token also ensures that
// clearing the flag later does not revive a build from before the shutdown.
void ProcessTapEngine::setSidecarShuttingDown(bool shuttingDown) {
    sidecarCoordinator->setShuttingDown(shuttingDown);
    if (shuttingDown) sidecar.opToken = sidecarCoordinator->nextToken();
}

void ProcessTapEngine::harvestSidecarPeaks(SidecarMeterState& state, double now) {
    // Reads and clears in one atomic step, so a bit the I/O thread sets meanwhile is kept for this
    // harvest or the next.
    const std::uint32_t mask = state.atomicCoreRecentPeakSlotMask.exchange(0, std::memory_order_relaxed);
    if (mask == 0 || sidecar.tapAppKeys.empty()) return;
    const std::size_t n = std::min<std::size_t>(sidecar.tapAppKeys.size(), SidecarMeterState::maxSlots);
    // With mask 0b101 and keys a, b and the System key, a gets the new time, b is left alone, and
    // slot 2 is skipped as System. `selectSidecarApps` later ranks by whether a key is present in
    // this map.
    for (std::size_t i = 0; i < n; ++i)
        if ((mask >> i) & 1u && sidecar.tapAppKeys[i] != AudioAppInfo::systemGroupKey)
            recentlyPeakingAppUptimes[sidecar.tapAppKeys[i]] = now;
}

} // namespace tavrix
