#pragma once
// The stages the main pipeline's build and a route's build share: the guard that holds what a
// start has made, the tap it makes and records, and the prime of the new processor from its
// pipeline's box. Lifecycle queue (the prime also on the main thread while the I/O procedure
// is stopped).

#include "Platform/CoreAudio/AudioTypes.hpp"
#include "Platform/CoreAudio/TapDescription.hpp"
#include "Tavrix/DSP/LockedDSPStateBox.hpp"
#include "Tavrix/Devices/OutputAggregateTarget.hpp"
#include "Tavrix/Devices/TapFormatDetails.hpp"
#include "Tavrix/Engine/AggregateDeviceDescription.hpp"
#include "Tavrix/Engine/AppSlotMix.hpp"
#include "Tavrix/Engine/LifecycleCoordinator.hpp"
#include "TavrixShared/Support/UUID.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tavrix {

class DSPProcessor;
struct AggregateFormatAudit;

/// Destroys every non-zero tap, in order.
void destroyProcessTaps(const std::vector<coreaudio::AudioObjectID>& tapIDs);

/// What a start has made so far: its taps, then its aggregate and I/O procedure. Whatever it
/// still holds when it goes is destroyed (procedure, aggregate, taps), so no way out of a
/// start leaks an object; `commit` hands the objects over instead.
class PipelineStartGuard {
public:
    PipelineStartGuard() = default;
    PipelineStartGuard(const PipelineStartGuard&) = delete;
    PipelineStartGuard& operator=(const PipelineStartGuard&) = delete;
    ~PipelineStartGuard() { release(); }

    LivePipelineHandles& made() { return handles_; }
    /// Destroys what was made, now.
    void release();
    /// The objects, no longer the guard's.
    LivePipelineHandles commit();

private:
    LivePipelineHandles handles_;
};

/// The first stage of every start: the output alive, held by no other process, and its
/// aggregate target resolved. The main pipeline also asks the target's other active sub-devices.
struct StartOutput {
    enum class Refusal { none, offline, heldExclusively, noActiveSubDevices };
    Refusal refusal = Refusal::none;
    /// The process holding the device or a sub-device, for `heldExclusively`.
    std::int32_t ownerPID = 0;
    /// Set when there is no refusal.
    std::optional<OutputAggregateTarget> target;
};
StartOutput checkStartOutput(coreaudio::AudioObjectID device, const std::string& deviceUID, bool askSubDevices);

/// The rate a start opens at: the target's clock device's, else the output's own.
std::optional<double> startSampleRate(const OutputAggregateTarget& target, coreaudio::AudioObjectID device);

/// A tap made and readable: its id and UID, or the status that refused it.
struct CreatedTap {
    coreaudio::AudioObjectID id = coreaudio::noObject;
    std::string uid;
    coreaudio::OSStatus status = coreaudio::status::ok;
    bool ok() const { return id != coreaudio::noObject && !uid.empty(); }
};

/// Creates the tap and reads its UID; a tap that cannot be read is destroyed again.
CreatedTap createProcessTap(const coreaudio::TapDescription& description);

/// The taps a start has made, in slot order (the main pipeline's rest tap last).
struct StartedTaps {
    std::vector<coreaudio::AudioObjectID> tapIDs;
    std::map<coreaudio::AudioObjectID, UUID> tapUUIDs;
    /// Parallel to tapIDs; the rest tap's is "__system__".
    std::vector<std::string> tapAppKeys;
    std::vector<int> tapBufferCounts;
    /// For "__system__" the objects the rest tap excludes.
    std::map<std::string, std::vector<coreaudio::AudioObjectID>> tapProcessSets;
};

/// Appends the tap under `key`: its UUID parsed from its UID, else from the description's, and
/// its buffer count (the channels of a planar format, else 1).
void recordStartedTap(StartedTaps& taps, const CreatedTap& tap, const std::string& key,
                      const std::optional<TapFormatDetails>& format, const std::string& descriptionUUID);

/// How many of the aggregate's taps it compensates for drift.
int countDriftCompensatedTaps(const std::vector<SubTapSpec>& subTaps);

/// The rate a started pipeline runs at: its aggregate's audited output rate, else the
/// aggregate's nominal rate, else the rate the start opened at.
double auditedPipelineRate(const AggregateFormatAudit& audit, coreaudio::AudioObjectID aggregate, double openingRate);

/// An I/O procedure made on the aggregate, or the status that refused it.
struct CreatedIOProc {
    coreaudio::OSStatus status = coreaudio::status::ok;
    bool ok = false;
};

/// Creates the I/O procedure that renders through `dsp` on `made`'s aggregate, into `made`.
CreatedIOProc createPipelineIOProc(LivePipelineHandles& made, DSPProcessor* dsp);

/// The route's slots from the per-application results of its state: a key without a gain takes
/// `defaultGain`, without a trim the flat one, without a ducked flag none. Slot i's count is
/// `bufferCounts[i]` when it is there and at least 2.
AppSlotMix makeRouteSlotMix(const AuthoritativeRouteDSPState& state, const std::vector<std::string>& tapAppKeys,
                            const std::vector<int>& bufferCounts);

/// Loads the box's equalizer and mixer state into a new pipeline's processor, re-reading the
/// box when the processor already holds a newer epoch (three attempts), then sets the tone
/// rate and the startup fade.
void primePipelineDSP(LockedMainDSPStateBox& stateBox, DSPProcessor& dsp, bool isBluetoothOutput, double sampleRate,
                      const std::vector<std::string>& tapAppKeys, const std::vector<int>& bufferCounts,
                      double startupFadeMs);
void primePipelineDSP(LockedRouteDSPStateBox& stateBox, DSPProcessor& dsp, bool isBluetoothOutput, double sampleRate,
                      const std::vector<std::string>& tapAppKeys, const std::vector<int>& bufferCounts,
                      double startupFadeMs);

} // namespace tavrix
