#pragma once
// The test controls of the simulated machine: what tests and testers do to the hardware from
// outside. Nothing here is part of the interface the engine calls (AudioHardware.hpp).
// Any thread may call; none may be called from an I/O procedure. Devices are named by UID,
// processes by pid, since object ids change when the audio service restarts.

#include "Platform/CoreAudio/AudioHardware.hpp"
#include "Platform/CoreAudio/MachineDescription.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace tavrix::coreaudio {

/// The engine-facing calls that can be made to fail.
enum class HardwareCall {
    hasProperty,
    isPropertySettable,
    getPropertyDataSize,
    getPropertyData,
    setPropertyData,
    addPropertyListener,
    removePropertyListener,
    createProcessTap,
    destroyProcessTap,
    createAggregateDevice,
    destroyAggregateDevice,
    createIOProcID,
    destroyIOProcID,
    startDevice,
    stopDevice,
};

/// Makes matching calls fail with `status` (hasProperty answers false) `count` times (-1: until cleared).
struct InjectedFailure {
    HardwareCall call = HardwareCall::getPropertyData;
    OSStatus status = status::unspecified;
    /// Only calls on this selector (property calls).
    std::optional<Selector> selector;
    /// Only calls on the object with this device UID (or this tap UID).
    std::string objectUID;
    int count = 1;
};

struct RestartOptions {
    /// Our private aggregates (and their taps) outlive the restart under new ids; their I/O
    /// procedures do not. Otherwise they are gone.
    bool aggregatesSurvive = false;
    /// Reads of the process list and of the pid translation that leave our own process out.
    int withholdOwnProcessReads = 0;
};

/// The first condition a readiness check meets after a wake, for the given number of probes
/// (a probe begins with each read of the default output).
enum class WakeFault { none, noDefaultOutput, deviceNotAlive, invalidSampleRate, missingUID, zeroChannels };

struct PowerEvent {
    enum class Kind { willSleep, didWake, screensDidSleep, screensDidWake };
    Kind kind;
};
struct ProcessEvent {
    enum class Kind { launched, terminated };
    Kind kind;
    std::int32_t pid;
};
/// A tap's description was rewritten in place; reported right after the write, on the thread
/// that wrote it, before that call returns.
struct TapDescriptionEvent {
    AudioObjectID tap = noObject;
    TapDescription description;
};
using MachineEvent = std::variant<PowerEvent, ProcessEvent, TapDescriptionEvent>;

/// A process as the workspace sees it.
struct ProcessInfo {
    std::int32_t pid = 0;
    std::int32_t parentPID = 0;
    std::int32_t responsiblePID = 0;
    std::string executablePath;
    std::string bundleID;
    ActivationPolicy policy = ActivationPolicy::regular;
    AudioObjectID objectID = noObject;
    bool playing = false;
    bool recording = false;
};

/// What an output device played, interleaved by its output channels (a bounded window).
struct DeviceCapture {
    std::uint32_t channels = 0;
    double sampleRate = 0;
    /// Index of the first kept frame since the device began to play.
    std::uint64_t firstFrame = 0;
    std::vector<float> samples;
    std::uint64_t frames() const { return channels == 0 ? 0 : samples.size() / channels; }
    float at(std::uint64_t frame, std::uint32_t channel) const { return samples[frame * channels + channel]; }
};

class MachineControls {
public:
    virtual ~MachineControls() = default;

    // Devices.
    virtual AudioObjectID plugDevice(const DeviceSpec& spec) = 0;
    virtual void unplugDevice(const std::string& uid) = 0;
    /// The device dies: it stays listed but is no longer alive.
    virtual void killDevice(const std::string& uid) = 0;
    virtual void setDefaultOutput(const std::string& uid) = 0;
    virtual void setDefaultInput(const std::string& uid) = 0;
    /// Another client changes the rate.
    virtual void setNominalSampleRate(const std::string& uid, double rate) = 0;
    virtual void setStreamLayout(const std::string& uid, Scope scope, const std::vector<StreamSpec>& streams) = 0;
    virtual void setStreamFormat(const std::string& uid, Scope scope, std::uint32_t stream,
                                 const StreamDescription& format) = 0;
    virtual void setActiveSubDevices(const std::string& uid, const std::vector<std::string>& subDeviceUIDs) = 0;
    /// -1 releases.
    virtual void setHogMode(const std::string& uid, std::int32_t pid) = 0;
    virtual void setDataSource(const std::string& uid, FourCC source) = 0;
    virtual void setPreferredStereo(const std::string& uid, ChannelPair pair) = 0;
    /// Another client sets a volume or a mute.
    virtual void setVolume(const std::string& uid, Scope scope, Element element, float volume) = 0;
    virtual void setMute(const std::string& uid, Scope scope, Element element, bool muted) = 0;
    /// A client that puts back the volume and mute of `scope` the given seconds after each of
    /// our writes (negative: none).
    virtual void setUndoClient(const std::string& uid, Scope scope, double delaySeconds) = 0;
    virtual void setWorkgroup(const std::string& uid, bool present) = 0;
    virtual void injectOverload(const std::string& uid) = 0;

    // Taps.
    virtual void setTapNonInterleaved(AudioObjectID tap, bool nonInterleaved) = 0;
    virtual std::vector<AudioObjectID> taps() const = 0;
    virtual void setRecordingPermission(RecordingPermission permission) = 0;

    // Failures and the audio service.
    virtual void injectFailure(const InjectedFailure& failure) = 0;
    virtual void clearFailures() = 0;
    virtual void restartAudioService(const RestartOptions& options) = 0;

    // Power, through the workspace's notifications.
    /// The display sleeps, then the machine; without `displayFirst` the machine goes to sleep
    /// with no screens notification before it.
    virtual void sleep(bool displayFirst = true) = 0;
    /// The machine wakes, then the display, unless it stays asleep: a dark wake.
    virtual void wake(bool displayAsleep = false, WakeFault fault = WakeFault::none, int failingProbes = 0) = 0;
    virtual void displaySleep() = 0;
    virtual void displayWake() = 0;
    virtual bool isAsleep() const = 0;
    virtual bool isDisplayAsleep() const = 0;

    // Processes.
    virtual AudioObjectID launchProcess(const ProcessSpec& spec) = 0;
    virtual void terminateProcess(std::int32_t pid) = 0;
    virtual void setPlaying(std::int32_t pid, bool playing) = 0;
    virtual void setRecording(std::int32_t pid, bool recording) = 0;
    virtual void setSignal(std::int32_t pid, const Signal& signal) = 0;
    virtual void setProcessOutputDevice(std::int32_t pid, const std::string& uid) = 0;
    virtual std::vector<ProcessInfo> processes() const = 0;
    virtual std::optional<ProcessInfo> processInfo(std::int32_t pid) const = 0;
    virtual std::int32_t ownPID() const = 0;

    // Lookups for tests.
    virtual AudioObjectID deviceID(const std::string& uid) const = 0;
    virtual AudioObjectID processObjectID(std::int32_t pid) const = 0;

    // Clocks and what came out.
    /// Runs `cycles` I/O cycles of every device (manual clock only).
    virtual void step(int cycles = 1) = 0;
    /// Runs the device clocks on a real-time thread at their buffer periods.
    virtual void startRealtimeClock() = 0;
    virtual void stopRealtimeClock() = 0;
    virtual DeviceCapture capture(const std::string& uid) const = 0;
    virtual void clearCaptures() = 0;
    virtual bool writeCaptureWAV(const std::string& uid, const std::string& path) const = 0;
    /// Calls made to the I/O procedures of the device so far.
    virtual std::uint64_t ioCycles(const std::string& uid) const = 0;
    /// Threads blocked in a stop or destroy until the call in flight returns.
    virtual int callersWaitingForIOProc() const = 0;

    // Tap formats and failures by UID prefix.
    /// The tap reports and delivers `sampleRate` and `channels` from now on; 0 keeps the
    /// value the tap would have by itself.
    virtual void setTapFormat(AudioObjectID tap, double sampleRate, std::uint32_t channels) = 0;
    /// `failure`, for the objects whose device or tap UID begins with `uidPrefix` (and is
    /// `failure.objectUID` when that is set); the creation calls match the UID they create (the
    /// description's "uid", the tap's UUID). Cleared by `clearFailures`.
    virtual void injectFailureForUIDPrefix(const std::string& uidPrefix, const InjectedFailure& failure) = 0;

    // Observers (the workspace layer and tests). Called synchronously on the thread of the
    // control call, or of the engine call for a tap-description write.
    using Observer = std::function<void(const MachineEvent&)>;
    virtual std::uint64_t addObserver(Observer observer) = 0;
    virtual void removeObserver(std::uint64_t token) = 0;

    // Engine checks: what the engine left on the machine, and its calls watched or held.
    /// The aggregates made through createAggregateDevice that still exist.
    virtual std::vector<AudioObjectID> ourAggregates() const = 0;
    /// Every I/O procedure registered on any device: (device, procedure).
    virtual std::vector<std::pair<AudioObjectID, IOProcID>> ioProcs() const = 0;
    /// Every property listener registration: (object, address).
    virtual std::vector<std::pair<AudioObjectID, PropertyAddress>> listenerRegistrations() const = 0;
    /// Called on the calling thread right before (true) and right after (false) each I/O
    /// procedure call, with nothing of the machine's own work in between; empty: none.
    virtual void setIOProcCallHook(std::function<void(bool entering)> hook) = 0;
    /// Every later engine call of this kind blocks on its thread, before touching the machine,
    /// until releaseHeldCalls.
    virtual void holdCalls(HardwareCall call) = 0;
    virtual void releaseHeldCalls() = 0;
    /// Calls blocked by holdCalls right now.
    virtual int heldCallers() const = 0;
};

} // namespace tavrix::coreaudio
