#pragma once
// The pulse verification's temporary probe: a private global tap on a private aggregate whose
// I/O procedure only counts the cycles that carried a non-zero sample. A tap the privacy control
// blocks still runs, but every sample is exactly 0, which is what the counts reveal.
//
// Threads: the cancellation is shared by the main thread and the permission-probe queue under
// its lock; the probe is built and torn down on that queue; the counting runs on the
// aggregate's I/O thread, which is the counters' only writer; the main thread reads them.

#include "Platform/CoreAudio/AudioHardware.hpp"
#include "Platform/CoreAudio/TapDescription.hpp"
#include "Platform/Dispatch/Queue.hpp"
#include "Platform/Dispatch/UnfairLock.hpp"
#include "Platform/RealtimeAnnotations.hpp"
#include "TavrixShared/Protocol/AudioPermissionProbeStatus.hpp"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

namespace tavrix {

class SelfProcessObjectIDCache;

/// Queued work compares its generation with this one to learn that it was cancelled.
class PulseVerificationCancellation {
public:
    /// The new generation.
    std::uint64_t advance() {
        return lock_.withLock([&] { return ++generation_; });
    }
    bool isCurrent(std::uint64_t generation) const {
        return lock_.withLock([&] { return generation_ == generation; });
    }

private:
    mutable dispatch::UnfairLock lock_;
    std::uint64_t generation_ = 0;
};

/// The probe I/O procedure's client data.
struct PulseVerificationMonitorState {
    std::atomic<std::uint64_t> totalCallbacks{0};
    std::atomic<std::uint64_t> nonZeroCallbacks{0};
    bool isFloat32 = true;
    std::uint32_t bitsPerChannel = 32;
    /// The first input buffer that belongs to the tap (sub-device buffers come first).
    int inputBufferOffset = 0;
};

/// The probe's objects; torn down at most once.
struct ActiveTemporaryPulseMonitor {
    std::shared_ptr<PulseVerificationMonitorState> state;
    dispatch::UnfairLock lock;
    coreaudio::AudioObjectID tapID = coreaudio::noObject;
    coreaudio::AudioObjectID aggID = coreaudio::noObject;
    coreaudio::IOProcID ioProcID = 0;
    bool tornDown = false;
};

struct PulseVerificationResult {
    AudioPermissionProbeStatus status = AudioPermissionProbeStatus::failed;
    std::optional<std::int32_t> errorCode;
    bool signalConfirmed = false;
    bool chimeFailedSilent = false;
    bool operator==(const PulseVerificationResult&) const = default;
};

/// What building the probe came to: cancelled on the way (nothing left behind), a result to
/// report, or a started probe.
using TemporaryPulseMonitorBuild =
    std::variant<std::monostate, PulseVerificationResult, std::shared_ptr<ActiveTemporaryPulseMonitor>>;

/// The private global tap both permission checks create: stereo, unmuted, without our own
/// process when it is known.
coreaudio::TapDescription makeProbeTapDescription(SelfProcessObjectIDCache* selfProcessObjectIDCache);

/// The answer a tap creation gives: `granted` only for status 0 with a tap object, denial
/// and an unspecified error with a live output `needsAttention`, anything else `failed`.
/// Any thread except an I/O thread (it may read the default output).
AudioPermissionProbeStatus classifyProbeTapCreation(coreaudio::OSStatus status, coreaudio::AudioObjectID tap,
                                                    bool outputAlive);

/// Builds and starts the probe, permission-probe queue only. Objects made before a failure or
/// a cancellation are destroyed in reverse order of creation.
TemporaryPulseMonitorBuild buildTemporaryPulseMonitor(const PulseVerificationCancellation& cancellation,
                                                      std::uint64_t generation, bool outputAlive,
                                                      SelfProcessObjectIDCache* selfProcessObjectIDCache);

/// Stops and destroys the probe's objects on `queue` once; `completion` then runs on the main
/// queue. With `waitForCompletion` waits at most 0.5 s and answers false on a time-out.
bool teardownTemporaryPulseMonitor(const std::shared_ptr<ActiveTemporaryPulseMonitor>& monitor,
                                   const dispatch::Queue& queue, bool waitForCompletion,
                                   std::function<void()> completion);

inline constexpr double pulseMonitorTeardownTimeout = 0.5;

/// Output silenced; every cycle counted, and a second count for a cycle in which a tap buffer
/// held a non-zero sample (a float one finite and above 1e-6 in magnitude).
void pulseMonitorCountingBody(const coreaudio::AudioBufferList* inputData, coreaudio::AudioBufferList* outputData,
                              PulseVerificationMonitorState& state) noexcept TAVRIX_NONBLOCKING;

/// The probe aggregate's I/O procedure; client data is the monitor state. Always answers 0.
coreaudio::OSStatus pulseMonitorIOProc(coreaudio::AudioObjectID device, const coreaudio::AudioTimeStamp* now,
                                       const coreaudio::AudioBufferList* inputData,
                                       const coreaudio::AudioTimeStamp* inputTime,
                                       coreaudio::AudioBufferList* outputData,
                                       const coreaudio::AudioTimeStamp* outputTime, void* clientData) noexcept
    TAVRIX_NONBLOCKING;

} // namespace tavrix
