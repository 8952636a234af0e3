/*
 * Tests whether sound really reaches a process tap by watching for non-zero samples until a
 * deadline, while an optional chime plays. A run reads the counters of the running main pipeline
 * and its routes when these can be relied on; otherwise it builds a temporary tap with its own
 * aggregate device on the probe queue and counts callbacks there. A timer on the main queue polls
 * the counters and settles the run as passed, silent or inconclusive. A generation number ties the
 * steps together: cancelling advances it, and work that arrives later with an old number drops its
 * result and tears down what it built.
 */
#include "Tavrix/Engine/PulseVerification.hpp"

#include "Platform/CoreAudio/Dictionary.hpp"
#include "Platform/Dispatch/Clock.hpp"
#include "Platform/Dispatch/Semaphore.hpp"
#include "Tavrix/DSP/DSPProcessor.hpp"
#include "Tavrix/Devices/DeviceFacts.hpp"
#include "Tavrix/Devices/AudioObjectProperties.hpp"
#include "Tavrix/Devices/HogMode.hpp"
#include "Tavrix/Devices/OutputAggregateTarget.hpp"
#include "Tavrix/Devices/SelfProcessObjectIDCache.hpp"
#include "Tavrix/Engine/ProcessTapEngine.hpp"
#include "TavrixShared/Services/AppIdentity.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace tavrix {

namespace ca = coreaudio;
using ProbeStatus = AudioPermissionProbeStatus;

namespace {

// Copies each sample out with memcpy because the byte pointer need not be aligned for the type. A
// trailing partial sample is ignored: 7 bytes read as 16-bit samples checks offsets 0, 2 and 4 and
// skips the last byte.
template <class Sample> bool anyNonZero(const unsigned char* bytes, std::uint32_t size) noexcept TAVRIX_NONBLOCKING {
    for (std::uint32_t i = 0; i + sizeof(Sample) <= size; i += sizeof(Sample)) {
        Sample v;
        std::memcpy(&v, bytes + i, sizeof v);
        if (v != 0) return true;
    }
    return false;
}

// The buffer's data pointer must not be null; the counting body checks that before calling.
bool bufferHoldsSignal(const ca::AudioBuffer& b, const PulseVerificationMonitorState& s) noexcept TAVRIX_NONBLOCKING {
    const auto* bytes = static_cast<const unsigned char*>(b.data);
    if (s.isFloat32) {
        for (std::uint32_t i = 0; i + 4 <= b.dataByteSize; i += 4) {
            float v;
            std::memcpy(&v, bytes + i, sizeof v);
            // The threshold is about -120 dB of full scale, so tiny residue does not pass for
            // sound, and neither do NaN or infinity.
            if (std::isfinite(v) && std::fabs(v) > 1e-6f) return true;
        }
        return false;
    }
    // Integer samples need no threshold, since silence is exactly zero. Other depths, such as
    // packed 24-bit, are scanned byte by byte, which works because a zero integer sample consists
    // of zero bytes.
    if (s.bitsPerChannel == 16) return anyNonZero<std::int16_t>(bytes, b.dataByteSize);
    if (s.bitsPerChannel == 32) return anyNonZero<std::int32_t>(bytes, b.dataByteSize);
    return anyNonZero<std::uint8_t>(bytes, b.dataByteSize);
}

// Plain handles with no destructor: leaving scope releases nothing. Each early exit of the build
// must therefore call destroy, while a successful build hands the IDs on to the monitor.
struct ProbeObjects {
    ca::AudioObjectID tap = ca::noObject;
    ca::AudioObjectID aggregate = ca::noObject;
    ca::IOProcID ioProc = 0;
    bool started = false;

    /// Reverse order of creation.
    void destroy() {
        ca::AudioHardware& hw = ca::audioHardware();
        // The callback is stopped, then destroyed, then its aggregate goes, and the tap that the
        // aggregate refers to goes last. Errors are ignored so that one failed step does not keep
        // the rest alive. The final reset makes a second call do nothing.
        if (aggregate != ca::noObject) {
            if (started) (void)hw.stopDevice(aggregate, ioProc);
            if (ioProc != 0) (void)hw.destroyIOProcID(aggregate, ioProc);
            (void)hw.destroyAggregateDevice(aggregate);
        }
        if (tap != ca::noObject) (void)hw.destroyProcessTap(tap);
        *this = {};
    }
};

// Both flags stay false: a probe that could not be built says nothing about whether the chime was
// heard as silence.
PulseVerificationResult failure(ProbeStatus status, std::optional<std::int32_t> code = std::nullopt) {
    return {status, code, false, false};
}

// A null target gives an aggregate holding just the tap, with no sub-devices and no named clock.
// The new UUID in the UID keeps two overlapping probes from clashing.
ca::Dictionary probeAggregateDescription(const std::string& tapUID, const OutputAggregateTarget* target) {
    ca::Dictionary d = ca::Dictionary::object();
    d["name"] = std::string(AppIdentity::probeTapName) + " Monitor";
    d["uid"] = std::string(AppIdentity::aggregateUIDPrefix) + ".probe." + ca::newUUIDString();
    d["private"] = true;
    d["stacked"] = target ? target->isStackedMultiOutput : false;
    d["tapautostart"] = true;
    d["taps"] = ca::Dictionary::array({ca::Dictionary{{"uid", tapUID}, {"drift", true}}});
    if (target) {
        d["master"] = target->clockDeviceUID;
        d["clock"] = target->clockDeviceUID;
        d["subdevices"] = ca::Dictionary(target->subDevices);
    }
    return d;
}

} // namespace

// Runs on the real-time I/O thread, so it takes no lock and allocates nothing; it reports through
// two atomic counters.
void pulseMonitorCountingBody(const ca::AudioBufferList* inputData, ca::AudioBufferList* outputData,
                              PulseVerificationMonitorState& state) noexcept TAVRIX_NONBLOCKING {
    // Output is cleared on each call so that the monitor itself plays nothing.
    if (outputData)
        for (std::uint32_t i = 0; i < outputData->numberBuffers; ++i) {
            ca::AudioBuffer& b = outputData->buffers[i];
            if (b.data && b.dataByteSize > 0) std::memset(b.data, 0, b.dataByteSize);
        }
    bool signal = false;
    if (inputData) {
        const std::uint32_t count = inputData->numberBuffers;
        // Buffers before the offset belong to the sub-devices' own inputs, such as a microphone,
        // and sound there would be a false pass. With offset 2 and 3 buffers, only the buffer at
        // index 2 is examined. An offset beyond the count examines none.
        const std::uint32_t first = std::uint32_t(std::clamp<std::int64_t>(state.inputBufferOffset, 0, count));
        for (std::uint32_t i = first; i < count && !signal; ++i) {
            const ca::AudioBuffer& b = inputData->buffers[i];
            if (b.data && b.dataByteSize > 0) signal = bufferHoldsSignal(b, state);
        }
    }
    // The I/O thread is the only writer: a load and a store, no read-modify-write needed.
    state.totalCallbacks.store(state.totalCallbacks.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    // The total grows even when the input is missing or silent. That lets the tick tell callbacks
    // full of zeros from no callbacks at all. Relaxed order is enough because the counters publish
    // no other data.
    if (signal)
        state.nonZeroCallbacks.store(state.nonZeroCallbacks.load(std::memory_order_relaxed) + 1,
                                     std::memory_order_relaxed);
}

// The client data is a raw pointer to the monitor state, so that state must outlive the registered
// procedure.
ca::OSStatus pulseMonitorIOProc(ca::AudioObjectID, const ca::AudioTimeStamp*, const ca::AudioBufferList* inputData,
                                const ca::AudioTimeStamp*, ca::AudioBufferList* outputData, const ca::AudioTimeStamp*,
                                void* clientData) noexcept TAVRIX_NONBLOCKING {
    if (clientData) pulseMonitorCountingBody(inputData, outputData, *static_cast<PulseVerificationMonitorState*>(clientData));
    return ca::status::ok;
}

// Leaves this process out of the tap when its object ID is known; without a cache or an ID,
// nothing is excluded. The tap is unmuted, so the user keeps hearing the audio it captures.
ca::TapDescription makeProbeTapDescription(SelfProcessObjectIDCache* selfProcessObjectIDCache) {
    std::vector<ca::AudioObjectID> excluded;
    if (selfProcessObjectIDCache)
        if (const auto own = selfProcessObjectIDCache->currentProcessObjectID()) excluded.push_back(*own);
    ca::TapDescription d = ca::TapDescription::stereoGlobalExcluding(std::move(excluded));
    d.name = std::string(AppIdentity::probeTapName);
    d.isPrivate = true;
    d.mixdown = true;
    d.muteBehavior = ca::TapMuteBehavior::unmuted;
    return d;
}

// Returns an empty result when superseded, a failure result when a step fails, or a monitor that
// is already running. The generation is checked again after each creation stage and after the
// start, as these calls can take time and a cancel may arrive during them.
TemporaryPulseMonitorBuild buildTemporaryPulseMonitor(const PulseVerificationCancellation& cancellation,
                                                      std::uint64_t generation, bool outputAlive,
                                                      SelfProcessObjectIDCache* selfProcessObjectIDCache) {
    const auto current = [&] { return cancellation.isCurrent(generation); };
    if (!current()) return std::monostate{};
    ca::AudioHardware& hw = ca::audioHardware();
    ProbeObjects objects;

    const ca::OSStatus tapStatus = hw.createProcessTap(makeProbeTapDescription(selfProcessObjectIDCache), objects.tap);
    // Checked before the status, so a superseded build stays silent even if the tap also failed.
    if (!current()) {
        objects.destroy();
        return std::monostate{};
    }
    if (tapStatus != ca::status::ok || objects.tap == ca::noObject) {
        objects.destroy();
        return failure(classifyProbeTapCreation(tapStatus, ca::noObject, outputAlive), tapStatus);
    }

    // The aggregate's description names the tap by UID, not by object ID, so the probe cannot go
    // on without one.
    const auto tapUID = audioObjectString(objects.tap, ca::selector::tapUID, ca::scope::global);
    if (!tapUID || tapUID->empty()) {
        objects.destroy();
        return failure(ProbeStatus::failed);
    }

    auto state = std::make_shared<PulseVerificationMonitorState>();
    // An interleaved tap delivers all its channels in one buffer, a non-interleaved one a buffer
    // per channel: stereo gives 1 or 2. The value stays 1 if the format cannot be read.
    int tapBuffers = 1;
    if (const auto format = audioObjectStreamDescription(objects.tap, ca::selector::tapFormat, ca::scope::global)) {
        const bool isFloat = (format->formatFlags & ca::format::flagFloat) != 0;
        state->isFloat32 = isFloat && format->bitsPerChannel == 32;
        // A reported depth of zero is taken as 32 bits.
        state->bitsPerChannel = format->bitsPerChannel == 0 ? 32 : format->bitsPerChannel;
        if (format->isNonInterleaved()) tapBuffers = int(std::max<std::uint32_t>(format->channelsPerFrame, 1));
    }

    const auto defaultOutput = systemObjectUInt32(ca::selector::defaultOutputDevice);
    if (defaultOutput) {
        const std::int32_t owner = hogModeOwnerPID(*defaultOutput);
        // Another process holds the output device exclusively, so the probe gives up before
        // building an aggregate on it. Exclusive use by this process is no obstacle.
        if (owner > 0 && owner != hw.ownPID()) {
            objects.destroy();
            return failure(ProbeStatus::failed);
        }
    }
    // Stays empty when there is no default output or its UID cannot be read; the probe then uses
    // the tap alone.
    std::optional<OutputAggregateTarget> target;
    if (defaultOutput)
        if (const auto uid = audioObjectString(*defaultOutput, ca::selector::deviceUID, ca::scope::global);
            uid && !uid->empty())
            target = resolveOutputAggregateTarget(*defaultOutput, *uid);

    ca::OSStatus aggregateStatus = hw.createAggregateDevice(probeAggregateDescription(*tapUID, target ? &*target : nullptr),
                                                            objects.aggregate);
    bool tapOnly = !target;
    // If the aggregate with the output device cannot be made, a tap-only one is tried, and the
    // second status replaces the first in the checks below.
    if ((aggregateStatus != ca::status::ok || objects.aggregate == ca::noObject) && target) {
        // A failed call may still have filled in an ID; it is released before the retry overwrites
        // it.
        if (objects.aggregate != ca::noObject) (void)hw.destroyAggregateDevice(objects.aggregate);
        objects.aggregate = ca::noObject;
        aggregateStatus = hw.createAggregateDevice(probeAggregateDescription(*tapUID, nullptr), objects.aggregate);
        tapOnly = true;
    }
    if (!current()) {
        objects.destroy();
        return std::monostate{};
    }
    if (aggregateStatus != ca::status::ok || objects.aggregate == ca::noObject) {
        objects.destroy();
        return failure(ProbeStatus::failed, aggregateStatus);
    }

    // Counts the input streams that come before the tap's buffers. One sub-device with one input
    // stream and a one-buffer tap gives offset 1 and should match 2 streams on the aggregate. If
    // the sub-devices report 0 but the aggregate shows 3 streams, the offset becomes 3 - 1 = 2.
    int offset = 0;
    if (!tapOnly)
        for (ca::AudioObjectID device : target->activeSubDeviceIDs)
            offset += int(streamConfigurationChannelCounts(device, ca::scope::input).size());
    const int streams = int(streamConfigurationChannelCounts(objects.aggregate, ca::scope::input).size());
    // The aggregate's own count wins when the sub-devices' reads disagree with it.
    if (offset + tapBuffers != streams) offset = streams >= tapBuffers ? std::max(offset, streams - tapBuffers) : std::min(offset, streams);
    state->inputBufferOffset = std::max(offset, 0);

    // The hardware layer gets a bare pointer and does not share ownership. The monitor keeps the
    // state alive until teardown has destroyed the procedure.
    const ca::OSStatus ioStatus = hw.createIOProcID(objects.aggregate, pulseMonitorIOProc, state.get(), objects.ioProc);
    if (!current()) {
        objects.destroy();
        return std::monostate{};
    }
    if (ioStatus != ca::status::ok || objects.ioProc == 0) {
        // Cleared so that destroy does not pass on an ID from a failed call.
        objects.ioProc = 0;
        objects.destroy();
        return failure(ProbeStatus::failed, ioStatus);
    }

    const ca::OSStatus startStatus = hw.startDevice(objects.aggregate, objects.ioProc);
    // Recorded before the generation check, so that a cancelled build also stops the device it has
    // just started.
    objects.started = startStatus == ca::status::ok;
    if (!current()) {
        objects.destroy();
        return std::monostate{};
    }
    if (!objects.started) {
        objects.destroy();
        // A refused start points to the permission, which the user can change; other errors count
        // as a plain failure.
        return failure(startStatus == ca::status::permissionDenied ? ProbeStatus::needsAttention : ProbeStatus::failed,
                       startStatus);
    }

    // From here the monitor owns the hardware objects, and they must be released through
    // teardownTemporaryPulseMonitor.
    auto monitor = std::make_shared<ActiveTemporaryPulseMonitor>();
    monitor->state = std::move(state);
    monitor->tapID = objects.tap;
    monitor->aggID = objects.aggregate;
    monitor->ioProcID = objects.ioProc;
    return monitor;
}

// Can be called more than once: the first call does the work, and later ones just post their
// completion and return true without waiting for that work. The result is false only when the
// caller asked to wait and the time ran out.
bool teardownTemporaryPulseMonitor(const std::shared_ptr<ActiveTemporaryPulseMonitor>& monitor,
                                   const dispatch::Queue& queue, bool waitForCompletion,
                                   std::function<void()> completion) {
    const auto finish = [](std::function<void()> done) {
        if (done) dispatch::Queue::main().async(std::move(done));
    };
    ca::AudioObjectID tap, aggregate;
    ca::IOProcID ioProc;
    {
        // The IDs are swapped out under the lock, so exactly one caller gets to destroy them. The
        // lock is released before the hardware calls and the wait.
        std::lock_guard guard(monitor->lock);
        if (monitor->tornDown) {
            finish(std::move(completion));
            return true;
        }
        monitor->tornDown = true;
        tap = std::exchange(monitor->tapID, ca::noObject);
        aggregate = std::exchange(monitor->aggID, ca::noObject);
        ioProc = std::exchange(monitor->ioProcID, 0);
    }
    // Shared with the job, because after a timeout the job still has to signal it.
    auto done = waitForCompletion ? std::make_shared<dispatch::Semaphore>() : nullptr;
    // The job holds the monitor, and with it the state, until the procedure is destroyed; and
    // its queue, so the work runs even when the engine is gone.
    queue.async([queue, monitor, tap, aggregate, ioProc, done, finish, completion = std::move(completion)]() mutable {
        // The started flag can be set outright, since the build returns a monitor only after a
        // successful start.
        ProbeObjects objects{tap, aggregate, ioProc, true};
        objects.destroy();
        // The completion is merely posted to the main queue here, so a main thread waiting on the
        // semaphore does not hold up the signal. The completion runs once that thread is free.
        finish(std::move(completion));
        if (done) done->signal();
    });
    return !done || done->waitFor(pulseMonitorTeardownTimeout);
}

namespace {

// Routes without an aggregate or a processor add nothing.
std::uint64_t routeNonZeroSum(const ProcessTapEngine& e) {
    std::uint64_t sum = 0;
    for (const auto& [uid, route] : e.state().routePipelines)
        if (route->aggID != ca::noObject && route->dsp) sum += route->dsp->nonZeroInputCallbacks();
    return sum;
}

/// The main processor's non-zero count while a main pipeline exists and is not starting.
std::uint64_t mainNonZeroOutsideStart(const ProcessTapEngine& e) {
    // During a start the count reads as 0, so it is not used as evidence yet.
    if (e.state().mainPipeline.aggID == ca::noObject || e.mainPhase() == MainPhase::starting) return 0;
    return e.state().dsp->nonZeroInputCallbacks();
}

// The three verdicts of a listening run: sound arrived, only exact zeros arrived, or no callbacks
// came. Only the middle one sets the flag for a silent chime.
const PulseVerificationResult passed{AudioPermissionProbeStatus::granted, std::nullopt, true, false};
const PulseVerificationResult failedSilent{AudioPermissionProbeStatus::needsAttention, std::nullopt, false,
                                           true};
const PulseVerificationResult inconclusive{AudioPermissionProbeStatus::failed, std::nullopt, false, false};

// The first tick comes one full interval after the start. Ticks run on the main queue, where
// engine state may be touched.
std::shared_ptr<dispatch::TimerSource> startPulseTimer(std::function<void()> tick) {
    auto timer = dispatch::TimerSource::create(dispatch::Queue::main());
    timer->setEventHandler(std::move(tick));
    timer->schedule(ProcessTapEngine::pulseVerificationTickInterval,
                    ProcessTapEngine::pulseVerificationTickInterval,
                    ProcessTapEngine::pulseVerificationTickLeeway);
    timer->resume();
    return timer;
}

} // namespace

void ProcessTapEngine::stopPulseTimer() {
    if (pulseVerificationTimer) pulseVerificationTimer->cancel();
    pulseVerificationTimer.reset();
}

// Takes the completion out before calling it, so it answers at most once, and a new run started
// from inside the callback keeps its own completion.
void ProcessTapEngine::finishPulseVerification(const PulseVerificationResult& r) {
    auto completion = std::exchange(pulseVerificationCompletion, nullptr);
    if (completion) completion(r.status, r.errorCode, r.signalConfirmed, r.chimeFailedSilent);
}

void ProcessTapEngine::recordPulseVerificationSuccess(std::uint64_t mainNonZero, std::uint64_t routeNonZero) {
    hadTCCErrorOrSuspectedBeforeDisable = false;
    SilentTapDetector& d = silentTapDetector;
    d.isHeuristicDismissedForSession = false;
    // The baselines only move up: with 500 stored and 120 passed in, 500 stays. This matters
    // because the probe's count can be unrelated to the main processor's count.
    d.lastObservedNonZeroCallbacks = std::max(d.lastObservedNonZeroCallbacks, mainNonZero);
    d.lastObservedRouteNonZeroCallbacks = std::max(d.lastObservedRouteNonZeroCallbacks, routeNonZero);
    // Clears the running silence measurements, so zeros seen before this success do not add to a
    // later suspicion.
    d.continuousActiveStartUptime.reset();
    d.consecutiveZeroCheckIntervals = 0;
    d.lastZeroCheckUptime.reset();
    d.preVerifiedBaselineExactZero = 0;
    d.midSessionZeroStartUptime.reset();
    d.state = SilentTapDetector::State::verifiedAudio;
    d.hasVerifiedLiveAudioSinceLaunch = true;
    d.sessionVerifiedNonZeroSignal = true;
    d.awaitingPostPrivacySettingsVerification = false;
    // Listeners hear of a change only if a suspicion had been reported to them.
    if (lastReportedSilentTapSuspected) {
        lastReportedSilentTapSuspected = false;
        if (onSilentTapStatusChanged) onSilentTapStatusChanged(false);
    }
    publishEngineState();
}

// Starts a run and replaces one in progress. The running pipeline is used where possible because
// it needs no new hardware objects; a forced or suspicious case goes to a newly built tap.
void ProcessTapEngine::runPulseVerification(bool forceFreshProbe, PlayChime playChime,
                                            VerificationCompletion completion) {
    // Superseded: the older request never answers.
    pulseVerificationCompletion = nullptr;
    // The old completion was cleared first, otherwise this call would post it an inconclusive
    // answer. The generation is read afterwards because the call advances it.
    cancelPulseVerification(false);
    const std::uint64_t gen = pulseVerificationGeneration;
    pulseVerificationCompletion = std::move(completion);
    // A tap already suspected of delivering silence cannot settle the question, so its counters
    // are not used for the live check.
    const bool permissionSuspected =
        silentTapDetector.state == SilentTapDetector::State::permissionSuspectedSilentTap ||
        hadTCCErrorOrSuspectedBeforeDisable;
    const std::weak_ptr<ProcessTapEngine> weak = weak_from_this();

    // A main pipeline that is missing, starting or in auto-start standby may not be delivering
    // callbacks yet, so it is not listened to.
    if (!permissionSuspected && !forceFreshProbe && mainPipeline.aggID != ca::noObject &&
        !mainIsStarting() && !mainIsAutoStartStandby()) {
        // The baselines are read before the chime starts, so that its first callbacks count as
        // new.
        const std::uint64_t baseN = dsp->nonZeroInputCallbacks();
        const std::uint64_t baseZ = dsp->exactZeroInputCallbacks();
        const std::uint64_t baseR = routeNonZeroSum(*this);
        const double deadline = dispatch::uptime() + pulseVerificationListenSeconds;
        if (playChime) playChime(deadline);
        pulseVerificationTimer = startPulseTimer([weak, gen, baseN, baseZ, baseR, deadline] {
            if (auto self = weak.lock()) self->pulseVerificationLiveTick(gen, baseN, baseZ, baseR, deadline);
        });
        return;
    }

    // Read here because engine state belongs to the main thread; the build uses it to classify a
    // failed tap creation.
    const bool outputAlive =
        mainPipeline.targetDeviceID != ca::noObject && deviceIsAlive(mainPipeline.targetDeviceID);
    // The job holds its queue, so a probe it built can still be torn down there without the engine.
    permissionProbeQueue.async([queue = permissionProbeQueue, cancellation = pulseCancellation, gen, outputAlive, weak,
                                cache = &selfProcessObjectIDCache, playChime = std::move(playChime),
                                permissionSuspected]() mutable {
        TemporaryPulseMonitorBuild built = buildTemporaryPulseMonitor(*cancellation, gen, outputAlive, cache);
        // No answer is sent for a superseded build: the cancel that made it stale has already
        // dealt with the completion.
        if (std::holds_alternative<std::monostate>(built)) return;
        dispatch::Queue::main().async([queue, weak, gen, built = std::move(built), playChime = std::move(playChime),
                                       permissionSuspected]() mutable {
            auto self = weak.lock();
            // A running monitor must be dealt with even when the engine is gone or the run is
            // stale, so it is handled before the generation check.
            if (auto* monitor = std::get_if<std::shared_ptr<ActiveTemporaryPulseMonitor>>(&built)) {
                if (self) return self->handleTemporaryPulseMonitorStarted(gen, std::move(*monitor), std::move(playChime),
                                                                          permissionSuspected);
                (void)teardownTemporaryPulseMonitor(*monitor, queue, false, nullptr);
                return;
            }
            if (!self || self->pulseVerificationGeneration != gen) return;
            self->finishPulseVerification(std::get<PulseVerificationResult>(built));
        });
    });
}

void ProcessTapEngine::handleTemporaryPulseMonitorStarted(std::uint64_t gen,
                                                          std::shared_ptr<ActiveTemporaryPulseMonitor> monitor,
                                                          PlayChime playChime, bool permissionSuspected) {
    // A cancel during the hop to the main queue could not see this monitor, as it was not stored
    // yet, so it is torn down here.
    if (pulseVerificationGeneration != gen) {
        (void)teardownTemporaryPulseMonitor(monitor, permissionProbeQueue, false, nullptr);
        return;
    }
    activePulseMonitor = monitor;
    const std::uint64_t baseline = mainNonZeroOutsideStart(*this);
    const double deadline = dispatch::uptime() + pulseVerificationListenSeconds;
    if (playChime) playChime(deadline);
    const std::weak_ptr<ProcessTapEngine> weak = weak_from_this();
    // The timer holds the monitor, so its counters stay readable, but holds the engine only
    // weakly.
    pulseVerificationTimer = startPulseTimer([weak, gen, monitor, baseline, permissionSuspected, deadline] {
        if (auto self = weak.lock()) self->pulseVerificationProbeTick(gen, monitor, baseline, permissionSuspected, deadline);
    });
}

void ProcessTapEngine::pulseVerificationLiveTick(std::uint64_t gen, std::uint64_t baseN, std::uint64_t baseZ,
                                                 std::uint64_t baseR, double deadline) {
    if (pulseVerificationGeneration != gen) return;
    const std::uint64_t n = dsp->nonZeroInputCallbacks();
    const std::uint64_t z = dsp->exactZeroInputCallbacks();
    const std::uint64_t r = routeNonZeroSum(*this);
    // Tested ahead of the deadline, so sound that arrives by the last tick still passes. With a
    // baseline of 100, a count of 101 is enough, from either the main pipeline or the routes.
    if (n > baseN || r > baseR) {
        stopPulseTimer();
        recordPulseVerificationSuccess(n, r);
        log("Info: 1-click audio pulse verification PASSED (live main tap nonZero=" + std::to_string(n) + " > " +
            std::to_string(baseN) + ")");
        return finishPulseVerification(passed);
    }
    if (dispatch::uptime() < deadline) return;
    stopPulseTimer();
    // Zero callbacks that grew, say from 40 to 90, show that the tap ran but carried silence. If
    // they did not move, nothing was measured and the verdict stays open.
    if (z > baseZ) {
        log("Warn: 1-click audio pulse verification FAILED (received only bit-exact 0.0 callbacks during "
            "verification chime)");
        return finishPulseVerification(failedSilent);
    }
    log("Warn: 1-click audio pulse verification inconclusive (0 tap callbacks elapsed)");
    finishPulseVerification(inconclusive);
}

void ProcessTapEngine::pulseVerificationProbeTick(std::uint64_t gen,
                                                  const std::shared_ptr<ActiveTemporaryPulseMonitor>& monitor,
                                                  std::uint64_t baseline, bool permissionSuspected, double deadline) {
    if (pulseVerificationGeneration != gen) return;
    const std::uint64_t total = monitor->state->totalCallbacks.load(std::memory_order_relaxed);
    const std::uint64_t probeNonZero = monitor->state->nonZeroCallbacks.load(std::memory_order_relaxed);
    const std::uint64_t mainNonZero = mainNonZeroOutsideStart(*this);
    // Sound in the main pipeline counts as well, so a pipeline that begins to deliver during the
    // probe can settle it.
    if (probeNonZero > 0 || mainNonZero > baseline) {
        stopPulseTimer();
        // Dropped first, so that a later cancel does not try to tear down the same monitor.
        activePulseMonitor.reset();
        // A pipeline that was under suspicion, or does not exist, is built anew now that sound is
        // known to get through. This waits for the probe's teardown, and the wanted state is
        // checked again in case the engine was switched off meanwhile.
        const bool rebuildAfter = desiredOn_ && (permissionSuspected || mainPipeline.aggID == ca::noObject);
        const std::weak_ptr<ProcessTapEngine> weak = weak_from_this();
        (void)teardownTemporaryPulseMonitor(monitor, permissionProbeQueue, false, [weak, rebuildAfter] {
            auto self = weak.lock();
            if (self && rebuildAfter && self->desiredOn()) self->rebuildPipelines();
        });
        recordPulseVerificationSuccess(std::max(probeNonZero, mainNonZero), routeNonZeroSum(*this));
        log("Info: 1-click audio pulse verification PASSED on fresh Process Tap (probeNonZero=" +
            std::to_string(probeNonZero) + ", probeTotal=" + std::to_string(total) + ")");
        return finishPulseVerification(passed);
    }
    if (dispatch::uptime() < deadline) return;
    stopPulseTimer();
    activePulseMonitor.reset();
    (void)teardownTemporaryPulseMonitor(monitor, permissionProbeQueue, false, nullptr);
    // With no non-zero callback by the deadline, a positive total means that everything received
    // was silence.
    if (total > 0) {
        log("Warn: 1-click audio pulse verification FAILED \u2014 fresh Process Tap received " + std::to_string(total) +
            " bit-exact 0.0 callbacks during verification chime (TCC blocked)");
        return finishPulseVerification(failedSilent);
    }
    log("Warn: 1-click audio pulse verification received 0 hardware callbacks before timeout");
    finishPulseVerification(inconclusive);
}

// Without waiting, the pending request is told the run was inconclusive. With waiting, its
// completion is dropped unanswered and the call blocks until teardown ends or times out.
void ProcessTapEngine::cancelPulseVerification(bool waitForTeardown) {
    // Advanced before anything else, so that a build on the probe queue and blocks already queued
    // for the main thread see themselves as stale.
    pulseVerificationGeneration = pulseCancellation->advance();
    stopPulseTimer();
    // Finds only a monitor that has been handed over; a probe still being built cleans up after
    // itself at its next generation check.
    if (auto monitor = std::exchange(activePulseMonitor, nullptr)) {
        if (!teardownTemporaryPulseMonitor(monitor, permissionProbeQueue, waitForTeardown, nullptr))
            log("Warn: temporary pulse verification teardown timed out during shutdown (0.5s)");
    }
    auto completion = std::exchange(pulseVerificationCompletion, nullptr);
    if (completion && !waitForTeardown)
        dispatch::Queue::main().async([completion = std::move(completion)] {
            completion(inconclusive.status, inconclusive.errorCode, false, false);
        });
}

} // namespace tavrix
